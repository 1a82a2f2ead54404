/*
 * Holds the tree library's process-wide state in one function-local static that
 * InitializeTreeGlobals fills once and whose destructor undoes at program end. Start-up detects
 * the platform and processor, starts OLE, registers the reference clipboard format and loads the
 * seven resource lists from image strips. It then draws the two system check lists, which copy
 * four images each from the dark-check and flat lists, so those must be loaded first.
 * ReloadSystemColouredImages redraws the colour-mapped lists only when the system colours differ
 * from the snapshot in DrawnIn. Before start-up the accessors return default flags and null lists.
 */
#include "Components/DataTreeview/DataTreeGlobals.h"

#include <cpuid.h>
#include <mmsystem.h>
#include <ole2.h>
#include <uxtheme.h>

#include <array>
#include <memory>
#include <mutex>

#include "Components/DataTreeview/DataTreeClipboard.h"
#include "Components/DataTreeview/DataTreeResources.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/ImageList.h"

namespace dtv {
namespace {

// The shared image lists, in the order they are built.
enum TSharedList : uint8_t {
    slLightCheck,
    slDarkCheck,
    slLightTick,
    slDarkTick,
    slFlat,
    slXP,
    slUtilities,
    slSystem,
    slSystemFlat,
    // Not a list: it only sizes TGlobals::Lists, which the other values index.
    slCount,
};

// One list loaded from a named strip; MapColors decides both whether its greys get system colours
// and whether ReloadSystemColouredImages redraws it.
struct TResourceList {
    TSharedList List;
    const char* ResourceName;
    bool MapColors;
};

// Every list except the two system lists, which are drawn rather than loaded;
// InitializeTreeGlobals loads them in this order.
constexpr TResourceList ResourceLists[] = {
    {slLightCheck, "DTV_CHECK_LIGHT", true}, {slDarkCheck, "DTV_CHECK_DARK", true},
    {slLightTick, "DTV_TICK_LIGHT", true},   {slDarkTick, "DTV_TICK_DARK", true},
    {slFlat, "DTV_FLAT", true},              {slXP, "DTV_XP", false},
    {slUtilities, "DTV_UTILITIES", true},
};

// The colour the system check images are drawn around, left out when they are drawn.
constexpr TColor SystemMaskColor = 0x0000FF;
constexpr int SystemCheckImageCount = 25;

// Ready is set at the start of InitializeTreeGlobals, so a repeated or re-entrant call returns at
// once, and the destructor undoes nothing unless start-up ran.
struct TGlobals {
    bool Ready = false;
    bool IsNT = false;
    bool IsWin2000 = false;
    bool IsWinXP = false;
    bool HasMMX = false;
    bool OleInitialized = false;
    UINT ReferenceFormat = 0;
    std::mutex ResourceLock;
    std::array<std::unique_ptr<TCustomImageList, TObjectDeleter>, slCount> Lists;
    // The system colours the shared lists were last drawn in.
    std::array<COLORREF, COLOR_MENUBAR + 1> DrawnIn{};

    // timeEndPeriod(1) pairs with the timeBeginPeriod(1) of start-up; the lists are freed before
    // OLE is shut down, and OLE only when its start succeeded.
    ~TGlobals()
    {
        if (!Ready)
            return;
        timeEndPeriod(1);
        for (auto& List : Lists)
            List.reset();
        if (OleInitialized)
            OleUninitialize();
    }
};

// Built on first use, so the accessors can be called before InitializeTreeGlobals and then see the
// default values.
TGlobals& Globals()
{
    static TGlobals Instance;
    return Instance;
}

bool DetectMMX()
{
    unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    // A processor without cpuid leaf 1 counts as having no MMX.
    if (!__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx))
        return false;
    return (Eax & 0xFFF0) >= 0x50 && (Edx & (1u << 23)) != 0;
}

void DetectPlatform(TGlobals& G)
{
    OSVERSIONINFOA Info{};
    Info.dwOSVersionInfoSize = sizeof(Info);
    // If the version query fails, all three platform flags stay false.
    if (!GetVersionExA(&Info))
        return;
    G.IsNT = Info.dwPlatformId == VER_PLATFORM_WIN32_NT;
    // Only major version 5 with minor 0 or 1 sets one of these; every other version leaves both
    // false.
    G.IsWin2000 = Info.dwMajorVersion == 5 && Info.dwMinorVersion == 0;
    G.IsWinXP = Info.dwMajorVersion == 5 && Info.dwMinorVersion == 1;
}

std::unique_ptr<TCustomImageList, TObjectDeleter> NewList(int Width, int Height, bool IsNT)
{
    // Created without an owner; the returned unique_ptr alone frees it.
    std::unique_ptr<TCustomImageList, TObjectDeleter> List(New<TImageList>(nullptr));
    List->SetSize(Width, Height);
    List->SetMasked(true);
    List->SetColorDepth(IsNT ? cd32Bit : cd16Bit);
    return List;
}

// Reads each pixel as three bytes and packs them with P[2] in the low byte and P[0] in the high
// byte, the order ColorToRGB's result uses, then writes a replacement back in the same order. For
// example, a pixel equal to 0xC0C0C0 takes the RGB of clBtnFace. Pixels that match none of the
// four greys are left as they are.
void MapSystemColors(TBitmap* Strip)
{
    const struct {
        uint32_t Grey;
        TColor System;
    } Map[] = {{0xFFFFFF, clWindow}, {0xC0C0C0, clBtnFace}, {0x808080, clBtnShadow}, {0x000000, clBtnText}};
    for (int Y = 0; Y < Strip->Height(); ++Y) {
        auto* Row = static_cast<uint8_t*>(Strip->ScanLine(Y));
        for (int X = 0; X < Strip->Width(); ++X) {
            uint8_t* P = Row + 3 * X;
            const uint32_t C = uint32_t(P[2]) | uint32_t(P[1]) << 8 | uint32_t(P[0]) << 16;
            for (const auto& M : Map)
                if (C == M.Grey) {
                    const TColor S = ColorToRGB(M.System);
                    P[0] = static_cast<uint8_t>(S >> 16);
                    P[1] = static_cast<uint8_t>(S >> 8);
                    P[2] = static_cast<uint8_t>(S);
                    break;
                }
        }
    }
}

// Images 1-20 drawn by the platform's frame controls; 21-24 copied from Buttons.
void BuildSystemCheckList(TCustomImageList* List, bool Flat, TCustomImageList* Buttons)
{
    // Cells take the list's own size, which InitializeTreeGlobals derives from the menu check
    // metrics.
    const int Width = List->Width();
    const int Height = List->Height();
    std::unique_ptr<TBitmap, TObjectDeleter> Image(New<TBitmap>());
    Image->SetPixelFormat(pf24bit);
    Image->SetSize(Width, Height);
    // Fills the whole cell with the mask colour, so AddMasked leaves everything the frame control
    // did not paint transparent.
    auto Clear = [&] {
        Image->Canvas()->Brush()->SetColor(SystemMaskColor);
        Image->Canvas()->FillRect(TRect{0, 0, Width, Height});
    };
    Clear();
    // Image 0 is fully masked and therefore empty, so the frame-control images occupy indices
    // 1-20.
    List->AddMasked(Image.get(), SystemMaskColor);
    for (int N = 0; N < 20; ++N) {
        Clear();
        // N 0-7 give radio buttons, 8-15 check boxes and 16-19 three-state boxes; Looks cycles
        // normal, hot, pushed and inactive every four. For example, N 13 gives a hot check box
        // that is checked because it falls in 12-19.
        UINT State = N < 8 ? DFCS_BUTTONRADIO : N >= 16 ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK;
        const UINT Looks[4] = {0, DFCS_HOT, DFCS_PUSHED, DFCS_INACTIVE};
        State |= Looks[N % 4];
        if ((N >= 4 && N <= 7) || (N >= 12 && N <= 19))
            State |= DFCS_CHECKED;
        if (Flat)
            State |= DFCS_FLAT;
        // Insets the control by 1 on the left, 2 at the top, 2 on the right and 1 at the bottom of
        // the cell.
        RECT R{1, 2, Width - 2, Height - 1};
        DrawFrameControl(Image->Canvas()->Handle(), &R, DFC_BUTTON, State);
        List->AddMasked(Image.get(), SystemMaskColor);
    }
    // Centres each of Buttons' images 21-24 by half the size difference: a cell 19 wide with
    // Buttons 16 wide puts the image at X 1.
    for (int Index = 21; Index <= 24; ++Index) {
        Clear();
        Buttons->Draw(Image->Canvas(), (Width - Buttons->Width()) / 2, (Height - Buttons->Height()) / 2, Index);
        List->AddMasked(Image.get(), SystemMaskColor);
    }
}

}

void LoadTreeImages(TCustomImageList* List, const std::string& ResourceName, bool MapColors)
{
    // Serialises every strip load, including reloads after a colour change.
    std::lock_guard<std::mutex> Lock(Globals().ResourceLock);
    std::unique_ptr<TBitmap, TObjectDeleter> Strip(New<TBitmap>());
    DrawTreeImageStrip(ResourceName, Strip.get());
    Assert(Strip->Height() >= 1, "Internal image \"" + ResourceName + "\" is missing or corrupt.", DataTreesPath,
           __LINE__);
    if (MapColors)
        MapSystemColors(Strip.get());
    // Clearing first makes a reload replace the images instead of adding to them.
    List->Clear();
    // Images are square and as wide as the strip is high, so a strip 16 high and 160 wide yields
    // ten 16×16 images.
    List->SetSize(Strip->Height(), Strip->Height());
    // The strip's top-left pixel is taken as its transparent colour.
    List->AddMasked(Strip.get(), Strip->Canvas()->Pixels(0, 0));
}

namespace {

// Snapshot of every system colour from index 0 through COLOR_MENUBAR, compared whole against
// DrawnIn.
std::array<COLORREF, COLOR_MENUBAR + 1> CurrentSystemColours()
{
    std::array<COLORREF, COLOR_MENUBAR + 1> Colours{};
    for (int Index = 0; Index <= COLOR_MENUBAR; ++Index)
        Colours[Index] = GetSysColor(Index);
    return Colours;
}

}

void ReloadSystemColouredImages()
{
    TGlobals& G = Globals();
    // Every tree hears of a change; the first one redraws, the others find the lists current.
    if (!G.Ready || G.DrawnIn == CurrentSystemColours())
        return;
    G.DrawnIn = CurrentSystemColours();
    // Only lists with MapColors are reloaded, so the XP list keeps its first drawing.
    for (const TResourceList& R : ResourceLists)
        if (R.MapColors)
            LoadTreeImages(G.Lists[R.List].get(), R.ResourceName, true);
    // The system lists are drawn in the system colours and copy images of the lists above.
    G.Lists[slSystem]->Clear();
    // The dark-check and flat lists were redrawn above, so the four copied images already show the
    // new colours.
    BuildSystemCheckList(G.Lists[slSystem].get(), false, G.Lists[slDarkCheck].get());
    G.Lists[slSystemFlat]->Clear();
    BuildSystemCheckList(G.Lists[slSystemFlat].get(), true, G.Lists[slFlat].get());
}

void InitializeTreeGlobals()
{
    TGlobals& G = Globals();
    if (G.Ready)
        return;
    // Set before the work so that a call reached during start-up returns instead of building
    // everything twice.
    G.Ready = true;
    G.HasMMX = DetectMMX();
    DetectPlatform(G);
    G.OleInitialized = SUCCEEDED(OleInitialize(nullptr));
    G.ReferenceFormat = RegisterClipboardFormatA("Data Tree Reference");
    for (const TResourceList& R : ResourceLists) {
        // 16×16 is only a starting size: LoadTreeImages resizes each list to its strip's height.
        G.Lists[R.List] = NewList(16, 16, G.IsNT);
        LoadTreeImages(G.Lists[R.List].get(), R.ResourceName, R.MapColors);
    }
    // No white background colour: like the resource lists they draw transparently on the row.
    const int Width = GetSystemMetrics(SM_CXMENUCHECK) + 3;
    const int Height = GetSystemMetrics(SM_CYMENUCHECK) + 3;
    // System cells are the menu check size plus 3 in each direction, leaving room for the insets
    // in BuildSystemCheckList.
    G.Lists[slSystem] = NewList(Width, Height, G.IsNT);
    BuildSystemCheckList(G.Lists[slSystem].get(), false, G.Lists[slDarkCheck].get());
    G.Lists[slSystemFlat] = NewList(Width, Height, G.IsNT);
    BuildSystemCheckList(G.Lists[slSystemFlat].get(), true, G.Lists[slFlat].get());
    // Taken after drawing, so the first ReloadSystemColouredImages call with unchanged colours
    // does nothing.
    G.DrawnIn = CurrentSystemColours();
    // A 1 ms timer resolution for the program's lifetime, ended in ~TGlobals.
    timeBeginPeriod(1);
    SetCursorHandle(crHeaderSplit, CreateHeaderSplitCursor());
    // The registry registers the library's own formats when it is first asked.
    ClipboardFormatRegistry();
}

bool GlobalsReady()
{
    return Globals().Ready;
}

bool PlatformIsNT()
{
    return Globals().IsNT;
}

bool PlatformIsWin2000()
{
    return Globals().IsWin2000;
}

bool PlatformIsWinXP()
{
    return Globals().IsWinXP;
}

bool CpuHasMMX()
{
    return Globals().HasMMX;
}

bool ThemeServicesEnabled()
{
    // Themes must be both active in the system and applied to this program.
    return IsThemeActive() && IsAppThemed();
}

UINT ReferenceFormat()
{
    return Globals().ReferenceFormat;
}

// Returns null for ckCustom and, before start-up, for every kind.
TCustomImageList* CheckImageList(TCheckImageKind Kind)
{
    TGlobals& G = Globals();
    switch (Kind) {
    case ckLightCheck:
        return G.Lists[slLightCheck].get();
    case ckDarkCheck:
        return G.Lists[slDarkCheck].get();
    case ckLightTick:
        return G.Lists[slLightTick].get();
    case ckDarkTick:
        return G.Lists[slDarkTick].get();
    case ckFlat:
        return G.Lists[slFlat].get();
    case ckXP:
        return G.Lists[slXP].get();
    case ckSystem:
        return G.Lists[slSystem].get();
    case ckSystemFlat:
        return G.Lists[slSystemFlat].get();
    case ckCustom:
        break;
    }
    return nullptr;
}

TCustomImageList* UtilityImages()
{
    return Globals().Lists[slUtilities].get();
}

}
