// Figures of two skinned controls, each beside the system doing the same job:
// - 300 icons appended one by one to an alpha image list generated from its items (every
//   append gives the new image, which has no alpha, its alpha; the images checked before
//   are only compared with their last check) beside ImageList_AddIcon on a plain 32-bit
//   list;
// - the mouse moving from button to button over a 30-button tool bar, plain, skinned (flat,
//   and not flat, where the bar tracks its hot button itself) and the common control's tool
//   bar alone: time per hover change, and the GDI objects the process holds meanwhile and
//   after.
#include <windows.h>

#include <commctrl.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Components/skins/engine/kSkinEngine.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/tools/kToolBar.h"
#include "Components/skins/tools/skAlphaImageList.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/ui/Forms.h"

namespace {

using namespace bench;

constexpr int Icons = 300;
constexpr int ButtonCount = 30;
constexpr int HoverRounds = 20;

int GdiObjects()
{
    return int(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

void PutBigEndian(std::vector<uint8_t>& Out, uint32_t Value)
{
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Out.push_back(uint8_t(Value >> Shift));
}

void PutChunk(std::vector<uint8_t>& Out, const char* Type, const std::vector<uint8_t>& Data)
{
    PutBigEndian(Out, uint32_t(Data.size()));
    const size_t Start = Out.size();
    Out.insert(Out.end(), Type, Type + 4);
    Out.insert(Out.end(), Data.begin(), Data.end());
    PutBigEndian(Out, uint32_t(crc32(0, Out.data() + Start, uInt(Out.size() - Start))));
}

// A 16 x 16 RGBA PNG file, half transparent.
std::vector<uint8_t> SmallPng()
{
    std::vector<uint8_t> Rows;
    for (int Y = 0; Y < 16; ++Y) {
        Rows.push_back(0);
        for (int X = 0; X < 16; ++X)
            Rows.insert(Rows.end(), {uint8_t(16 * X), uint8_t(16 * Y), 90, 128});
    }
    std::vector<uint8_t> Packed(compressBound(uLong(Rows.size())));
    uLongf PackedSize = uLongf(Packed.size());
    compress(Packed.data(), &PackedSize, Rows.data(), uLong(Rows.size()));
    Packed.resize(PackedSize);
    std::vector<uint8_t> File{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> Header;
    PutBigEndian(Header, 16);
    PutBigEndian(Header, 16);
    Header.insert(Header.end(), {8, 6, 0, 0, 0});
    PutChunk(File, "IHDR", Header);
    PutChunk(File, "IDAT", Packed);
    PutChunk(File, "IEND", {});
    return File;
}

// An opaque 16 x 16 icon without alpha, as icons of older programs are.
HICON OpaqueIcon()
{
    std::unique_ptr<TBitmap, TObjectDeleter> Colour(New<TBitmap>());
    Colour->SetPixelFormat(pf24bit);
    Colour->SetSize(16, 16);
    Colour->Canvas()->Brush()->SetColor(TColor(0x3060C0));
    Colour->Canvas()->FillRect({0, 0, 16, 16});
    HBITMAP Mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO Info{};
    Info.fIcon = TRUE;
    Info.hbmColor = Colour->Handle();
    Info.hbmMask = Mask;
    HICON Icon = CreateIconIndirect(&Info);
    DeleteObject(Mask);
    return Icon;
}

void BenchImageList()
{
    HICON Icon = OpaqueIcon();
    std::unique_ptr<TIcon, TObjectDeleter> Shared(New<TIcon>());
    Shared->SetHandle(CopyIcon(Icon));

    auto* List = New<TkAlphaImageList>(nullptr);
    List->Items()->Add(ifPNG, SmallPng());
    List->Loaded();
    const auto Start = TBenchClock::now();
    for (int I = 0; I < Icons; ++I)
        List->AddIcon(Shared.get());
    const double Ours = MsSince(Start);
    const int OurCount = List->Count();
    List->Free();

    HIMAGELIST Plain = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
    const auto PlainStart = TBenchClock::now();
    for (int I = 0; I < Icons; ++I)
        ImageList_AddIcon(Plain, Icon);
    const double Theirs = MsSince(PlainStart);
    const int TheirCount = ImageList_GetImageCount(Plain);
    ImageList_Destroy(Plain);
    DestroyIcon(Icon);

    std::printf("%d icons appended one by one (%d and %d images):\n", Icons, OurCount, TheirCount);
    std::printf("  %-34s %9.3f ms %8.4f ms/icon   %-18s %9.3f ms %8.4f ms/icon\n", "generated alpha image list", Ours,
                Ours / Icons, "ImageList_AddIcon", Theirs, Theirs / Icons);
}

// The skin of the tool bar's sections: plain colours, hot ones for the buttons.
TkSkinManager* MakeToolBarSkin()
{
    auto* Manager = New<TkSkinManager>(nullptr);
    TkGeneralData Bar;
    Bar.ClassName = "TOOLBAR";
    Bar.Color = TColor(0x664444);
    TkGeneralData Button;
    Button.ClassName = "TOOLBUTTON";
    Button.Color = TColor(0x334455);
    Button.HotColor = TColor(0x556677);
    Manager->Sections() = {Bar, Button};
    return Manager;
}

struct THoverFigures {
    double MsPerChange = 0;
    int ObjectsMeanwhile = 0;
    int ObjectsAfter = 0;
};

// Moves the mouse over every button in turn, HoverRounds times, each change painted at once.
THoverFigures Hover(HWND Bar, const std::vector<RECT>& Buttons, int ObjectsBefore)
{
    auto MoveTo = [Bar](const RECT& R) {
        SendMessageA(Bar, WM_MOUSEMOVE, 0, MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2));
        UpdateWindow(Bar);
    };
    MoveTo(Buttons.front());
    int Changes = 0;
    THoverFigures Figures;
    const auto Start = TBenchClock::now();
    for (int Round = 0; Round < HoverRounds; ++Round)
        for (const RECT& R : Buttons) {
            MoveTo(R);
            ++Changes;
        }
    Figures.MsPerChange = MsSince(Start) / Changes;
    Figures.ObjectsMeanwhile = GdiObjects() - ObjectsBefore;
    return Figures;
}

THoverFigures HoverToolkitBar(bool Skinned, bool Flat)
{
    const int Before = GdiObjects();
    std::unique_ptr<TkSkinManager, TObjectDeleter> Skin(Skinned ? MakeToolBarSkin() : nullptr);
    auto* Form = New<TForm>(Application);
    Form->SetBounds(40, 40, 900, 120);
    auto* Bar = New<TkToolBar>(Form);
    Bar->SetParent(Form);
    Bar->SetFlat(Flat);
    for (int I = 0; I < ButtonCount; ++I) {
        auto* Button = New<TToolButton>(Form);
        Button->SetParent(Bar);
    }
    Form->Show();
    Application->ProcessMessages();
    std::vector<RECT> Buttons;
    for (int I = 0; I < ButtonCount; ++I) {
        const TRect R = Bar->GetButtonRect(I);
        Buttons.push_back({R.Left, R.Top, R.Right, R.Bottom});
    }
    THoverFigures Figures = Hover(Bar->Handle(), Buttons, Before);
    Form->Free();
    Skin.reset();
    Application->ProcessMessages();
    Figures.ObjectsAfter = GdiObjects() - Before;
    return Figures;
}

THoverFigures HoverCommonBar()
{
    const int Before = GdiObjects();
    HWND Parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900, 120, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HWND Bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, 0, 0, 0, 0, Parent,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(Bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    std::vector<TBBUTTON> Added(ButtonCount);
    for (int I = 0; I < ButtonCount; ++I) {
        Added[size_t(I)].iBitmap = I_IMAGENONE;
        Added[size_t(I)].idCommand = 100 + I;
        Added[size_t(I)].fsState = TBSTATE_ENABLED;
        Added[size_t(I)].fsStyle = BTNS_BUTTON;
    }
    SendMessageA(Bar, TB_ADDBUTTONSA, ButtonCount, reinterpret_cast<LPARAM>(Added.data()));
    SendMessageA(Bar, TB_AUTOSIZE, 0, 0);
    Application->ProcessMessages();
    std::vector<RECT> Buttons(ButtonCount);
    for (int I = 0; I < ButtonCount; ++I)
        SendMessageA(Bar, TB_GETITEMRECT, WPARAM(I), reinterpret_cast<LPARAM>(&Buttons[size_t(I)]));
    THoverFigures Figures = Hover(Bar, Buttons, Before);
    DestroyWindow(Parent);
    Application->ProcessMessages();
    Figures.ObjectsAfter = GdiObjects() - Before;
    return Figures;
}

void HoverRow(const char* Name, const THoverFigures& Figures)
{
    std::printf("  %-30s %8.3f ms/change", Name, Figures.MsPerChange);
    // Wine's GetGuiResources counts nothing: no figure is better than a zero.
    if (GdiObjects() == 0)
        std::printf("   GDI objects: not counted by this system\n");
    else
        std::printf("   GDI objects %+4d meanwhile, %+4d after\n", Figures.ObjectsMeanwhile, Figures.ObjectsAfter);
}

void BenchToolBars()
{
    std::printf("hovering over a %d-button tool bar, %d changes a round, %d rounds:\n", ButtonCount, ButtonCount,
                HoverRounds);
    HoverRow("common control tool bar", HoverCommonBar());
    HoverRow("tool bar, no skin", HoverToolkitBar(false, true));
    HoverRow("tool bar, skinned", HoverToolkitBar(true, true));
    HoverRow("tool bar, skinned, not flat", HoverToolkitBar(true, false));
}

}

int main()
{
    CreateApplication();
    InitializeSkinEngine();
    BenchImageList();
    BenchToolBars();
    FinalizeSkinEngine();
    DestroyApplication();
    return 0;
}
