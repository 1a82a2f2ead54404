// Figures of a form that carries a skin provider. As the program runs it (no skin): the
// cost of 1,000,000 window messages sent to a hooked, unskinned form beside the same
// number sent to a form without provider. Each form is visible and has one child; the
// message is one the form leaves to the system's default handling, so the figures show
// the provider's share of the road. Then a skinned 1920 x 1080 form resized step by step
// beside the same form in the system's own frame: the time per WM_SIZE until the frame
// is painted, and the WM_NCPAINT messages per second. Last, a shaded skinned 1280 x 800
// form laid out right to left beside the same form left to right: the time of one child's
// question for its background with the copy of its slice, and the ratio of the two.
#include <windows.h>

#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "Components/skins/engine/kConst.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinEngine.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Forms.h"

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

constexpr int ResizeSteps = 200;

// A skin of one folder under the temporary folder: a framed form section with a nine-part
// border in a small master bitmap, and a caption section; FormExtra adds to the form section.
struct TBenchSkin {
    explicit TBenchSkin(const std::string& FormExtra = {})
    {
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        Root = std::string(Temp) + "tarn-bench-skins-" + std::to_string(GetCurrentProcessId()) + "\\";
        Folder = Root + "Bench\\";
        CreateDirectoryA(Root.c_str(), nullptr);
        CreateDirectoryA(Folder.c_str(), nullptr);
        auto* Master = New<TBitmap>();
        Master->SetPixelFormat(pf24bit);
        Master->SetSize(48, 32);
        Master->Canvas()->Brush()->SetColor(RGB(90, 110, 140));
        Master->Canvas()->FillRect(TRect{0, 0, 48, 16});
        Master->Canvas()->Brush()->SetColor(clBlack);
        Master->Canvas()->FillRect(TRect{0, 16, 48, 32});
        for (int Cell = 0; Cell < 3; ++Cell) {
            Master->Canvas()->SetPixels(Cell * 16, 0, RGB(255, 0, 255));
            Master->Canvas()->SetPixels(Cell * 16 + 15, 0, RGB(255, 0, 255));
        }
        Master->SaveToFile(Folder + "Master.bmp");
        Master->Free();
        const std::string Options = "[GLOBALINFO]\nMASTERBITMAP=Master.bmp\n"
                                    "[FORM]\nCOLOR=13421772\nHOTCOLOR=13421772\n" +
                                    FormExtra +
                                    "BORDERSMASK=^0000,0000,0048,0032,0005,0005,0005,0005,3,1,1,0\n"
                                    "[FORMTITLE]\nCOLOR=9109504\nHOTCOLOR=9109504\n";
        if (FILE* File = std::fopen((Folder + "Options.dat").c_str(), "wb")) {
            std::fwrite(Options.data(), 1, Options.size(), File);
            std::fclose(File);
        }
    }
    ~TBenchSkin()
    {
        DeleteFileA((Folder + "Master.bmp").c_str());
        DeleteFileA((Folder + "Options.dat").c_str());
        RemoveDirectoryA(Folder.c_str());
        RemoveDirectoryA(Root.c_str());
    }

    std::string Root;
    std::string Folder;
};

struct TResizeFigures {
    double MsPerSize = 0;
    double NcPaintsPerSecond = 0;
};

// Resizes the form from 1920 x 1080 down and up again; each step waits until the form has
// handled what the resize queued.
TResizeFigures ResizeFigures(TForm* Form)
{
    int NcPaints = 0;
    auto Saved = Form->WindowProc;
    Form->WindowProc = [&NcPaints, Saved](TMessage& Message) {
        if (Message.Msg == WM_NCPAINT)
            ++NcPaints;
        Saved(Message);
    };
    Form->SetBounds(0, 0, 1920, 1080);
    Application->ProcessMessages();
    NcPaints = 0;
    auto Start = TBenchClock::now();
    for (int Step = 0; Step < ResizeSteps; ++Step) {
        const int Shrink = Step < ResizeSteps / 2 ? Step : ResizeSteps - Step;
        Form->SetBounds(0, 0, 1920 - 4 * Shrink, 1080 - 2 * Shrink);
        Application->ProcessMessages();
    }
    const double Seconds = SecondsSince(Start);
    Form->WindowProc = Saved;
    return {Seconds * 1e3 / ResizeSteps, NcPaints / Seconds};
}

void BenchResizePair()
{
    TBenchSkin Skin;
    auto* Manager = New<TkSkinManager>(nullptr);
    Manager->SetSkinDirectory(Skin.Root);
    TForm* Plain = MakeBenchForm(false);
    TForm* Skinned = MakeBenchForm(true);
    // The skin brings the dialog hook, which skins a standard form when it is activated:
    // the plain form stays plain because it is shown first and the skinned one stays the
    // active form while both are measured (resizing activates nothing).
    Manager->SetSkinName("Bench");
    Application->ProcessMessages();
    const TResizeFigures System = ResizeFigures(Plain);
    const TResizeFigures Skins = ResizeFigures(Skinned);
    std::printf("resizing a 1920 x 1080 form, system frame: %8.2f ms/WM_SIZE, %8.0f WM_NCPAINT/s\n", System.MsPerSize,
                System.NcPaintsPerSecond);
    std::printf("resizing a 1920 x 1080 form, skinned:      %8.2f ms/WM_SIZE, %8.0f WM_NCPAINT/s\n", Skins.MsPerSize,
                Skins.NcPaintsPerSecond);
    Skinned->Free();
    Plain->Free();
    Manager->Free();
}

constexpr int Questions = 2000;

// A child's question for its background, as a window subclass asks it, with the copy of its
// 120 x 30 slice from the picture lent.
double MsPerQuestion(TForm* Form)
{
    HWND Wnd = Form->Handle();
    auto* Slice = New<TBitmap>();
    Slice->SetPixelFormat(pf24bit);
    Slice->SetSize(120, 30);
    double Ms = 0;
    for (int Pass = 0; Pass < 2; ++Pass) {
        auto Start = TBenchClock::now();
        for (int I = 0; I < Questions; ++I) {
            TskBackgroundInfo Info;
            GetBgInfoOfWnd(Info, Wnd, false);
            if (Info.BgType == bgCachedImage && Info.Bmp)
                BitBlt(Slice->Canvas()->Handle(), 0, 0, 120, 30, Info.Bmp->Canvas()->Handle(),
                       Info.OffsetX + 20 + I % 200, Info.OffsetY + 20 + I % 100, SRCCOPY);
        }
        // The first pass is the warm-up.
        Ms = MsSince(Start);
    }
    Slice->Free();
    return Ms / Questions;
}

void BenchMirroredBackgroundPair()
{
    TBenchSkin Skin("GRADIENTPERCENT=100\nGRADIENTDATA=255;16711680;100;1;0\n"
                    "HOTGRADIENTPERCENT=100\nHOTGRADIENTDATA=255;16711680;100;1;0\n");
    auto* Manager = New<TkSkinManager>(nullptr);
    Manager->SetSkinDirectory(Skin.Root);
    TForm* LeftToRight = MakeBenchForm(true);
    TForm* Mirrored = MakeBenchForm(true);
    Manager->SetSkinName("Bench");
    HWND Wnd = Mirrored->Handle();
    SetWindowLongPtrA(Wnd, GWL_EXSTYLE, GetWindowLongPtrA(Wnd, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    for (TForm* Form : {LeftToRight, Mirrored}) {
        Form->SetBounds(0, 0, 1280, 800);
        SetWindowPos(Form->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        Application->ProcessMessages();
    }
    const double Anchor = MsPerQuestion(LeftToRight);
    const double Flipped = MsPerQuestion(Mirrored);
    std::printf("a child's background on a 1280 x 800 shaded form, left to right: %8.4f ms/question\n", Anchor);
    std::printf("a child's background on a 1280 x 800 shaded form, mirrored:      %8.4f ms/question (x%.2f)\n", Flipped,
                Flipped / Anchor);
    Mirrored->Free();
    LeftToRight->Free();
    Manager->Free();
}

}  // namespace

int main()
{
    CreateApplication();
    InitializeSkinEngine();
    BenchMessagePair();
    BenchResizePair();
    BenchMirroredBackgroundPair();
    FinalizeSkinEngine();
    DestroyApplication();
    return 0;
}
