#include "Components/skins/engine/kGlow.h"

#include <climits>
#include <cstdint>

#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/core/Exceptions.h"

namespace {
std::vector<TskGlowEffect*> Glows;
unsigned Round = 0;

// What is cut off one side of the glow image when part of the control is hidden.
struct TGlowCrop {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

TGlowCrop CropFor(const TRect& R, const TRect& VisibleR, int W, int H, int ML, int MT, int MR, int MB, int Margin)
{
    TGlowCrop Crop;
    if (VisibleR.Width() == R.Width() && VisibleR.Height() == R.Height())
        return Crop;
    Crop.Left = VisibleR.Left != 0 ? ML + VisibleR.Left - Margin : 0;
    Crop.Top = VisibleR.Top != 0 ? MT + VisibleR.Top - Margin : 0;
    if (VisibleR.Right != R.Width())
        Crop.Right = Crop.Left != 0 ? W - Crop.Left - VisibleR.Width() : R.Width() + MR - VisibleR.Width() - Margin;
    if (VisibleR.Bottom != R.Height())
        Crop.Bottom = Crop.Top != 0 ? H - Crop.Top - VisibleR.Height() : R.Height() + MB - VisibleR.Height() - Margin;
    return Crop;
}
}

TskGlowEffect::~TskGlowEffect()
{
    if (Wnd && Wnd->HandleAllocated())
        ShowWindow(Wnd->Handle(), SW_HIDE);
    // The window goes while the procedure it was given away from still exists: its last
    // messages pass through WndProc to that procedure.
    Wnd.reset();
}

void TskGlowEffect::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_NCHITTEST) {
        Message.Result = HTTRANSPARENT;
        return;
    }
    // The old procedure is copied first: a handler may replace it while it runs.
    auto Old = OldWndProc;
    if (Old)
        Old(Message);
}

void TskGlowEffect::PrepareImage(int W, int H)
{
    AlphaBmp.reset(CreateBmp32(std::max(W, 0), std::max(H, 0)));
    if (!SkinManager || !SkinManager->IsValidImgIndex(MaskIndex))
        return;
    PaintSkinMask(AlphaBmp.get(), Rect(0, 0, W, H), false, EmptyCacheInfo,
                  SkinManager->Images()[static_cast<size_t>(MaskIndex)], 0, false);
}

void TskGlowEffect::Show(const TRect& R, const TRect& VisibleR, HWND)
{
    if (Wnd)
        return;
    Wnd.reset(New<TForm>(nullptr));
    Wnd->SetBorderStyle(bsNone);
    TControlStyle Style = Wnd->ControlStyle();
    Wnd->SetControlStyle(Style.Exclude(csCaptureMouse));
    OldWndProc = Wnd->WindowProc;
    Wnd->WindowProc = [this](TMessage& Message) { WndProc(Message); };
    const int ML = SkinManager->MaskMarginLeft(MaskIndex);
    const int MT = SkinManager->MaskMarginTop(MaskIndex);
    const int MR = SkinManager->MaskMarginRight(MaskIndex);
    const int MB = SkinManager->MaskMarginBottom(MaskIndex);
    // Counted in 64 bits: a skin's margin near the ends of int would wrap the size into one
    // that looks sensible, and the glow would be shown far away.
    const int64_t FullW = int64_t{R.Width()} + ML + MR - 2 * int64_t{Margin};
    const int64_t FullH = int64_t{R.Height()} + MT + MB - 2 * int64_t{Margin};
    if (FullW <= 0 || FullH <= 0 || FullW > INT_MAX || FullH > INT_MAX)
        return;
    int W = static_cast<int>(FullW);
    int H = static_cast<int>(FullH);
    PrepareImage(W, H);
    const TGlowCrop Crop = CropFor(R, VisibleR, W, H, ML, MT, MR, MB, Margin);
    W -= Crop.Left + Crop.Right;
    H -= Crop.Top + Crop.Bottom;
    // Margins wider than the control leave nothing to show; the window stays hidden.
    if (W <= 0 || H <= 0)
        return;
    if (Crop.Left != 0 || Crop.Top != 0) {
        std::unique_ptr<TBitmap, TObjectDeleter> Part(CreateBmp32(W, H));
        BitBlt(Part->Canvas()->Handle(), 0, 0, W, H, AlphaBmp->Canvas()->Handle(), Crop.Left, Crop.Top, SRCCOPY);
        AlphaBmp = std::move(Part);
    }
    HWND Glow = Wnd->Handle();
    SetWindowPos(Glow, nullptr, R.Left + Margin + Crop.Left - ML, R.Top + Margin + Crop.Top - MT, W, H,
                 SWP_NOACTIVATE | SWP_NOZORDER);
    // WS_EX_TRANSPARENT beside the hit test: answering HTTRANSPARENT passes a click on only
    // among windows of this thread, and a real click on the glow's painted frame was lost
    // before it reached the control below; a layered window with this style is left out of
    // every hit test, so clicks reach whatever lies under it, of any thread or program.
    SetWindowLongPtrA(Glow, GWL_EXSTYLE,
                      GetWindowLongPtrA(Glow, GWL_EXSTYLE) | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);
    HDC ScreenDC = GetDC(nullptr);
    SIZE Size{W, H};
    POINT Source{0, 0};
    BLENDFUNCTION Blend = GlowBlendFunction;
    UpdateLayeredWindowProc()(Glow, ScreenDC, nullptr, &Size, AlphaBmp->Canvas()->Handle(), &Source, 0, &Blend,
                              ULW_ALPHA);
    ShowWindow(Glow, SW_SHOWNOACTIVATE);
    ReleaseDC(nullptr, ScreenDC);
    AlphaBmp.reset();
}

int ShowGlow(const TRect& R, const TRect& VisibleR, const std::string& SectionName, const std::string& ImageName,
             int Margin, HWND Wnd, TkSkinManager* Manager)
{
    if (!LayeredWindowsAvailable())
        return -1;
    TkSkinManager* Owner = Manager ? Manager : DefaultSkinManager;
    if (!Owner)
        return -1;
    const int Index = Owner->FindMaskIndex(SectionName, ImageName + "0");
    if (Index < 0)
        return -1;
    auto* Glow = New<TskGlowEffect>();
    Glow->SkinManager = Owner;
    Glow->MaskIndex = Index;
    Glow->Margin = Margin;
    Glows.push_back(Glow);
    // The image around a huge control may be more than the system makes: that glow is left
    // out, so that the pointer entering the control raises nothing.
    try {
        Glow->Show(R, VisibleR, Wnd);
    } catch (const EOutOfResources&) {
        Glows.pop_back();
        Glow->Free();
        return -1;
    }
    return static_cast<int>(Glows.size()) - 1;
}

void HideGlow(int Index)
{
    if (Index < 0 || static_cast<size_t>(Index) >= Glows.size() || !Glows[static_cast<size_t>(Index)])
        return;
    TskGlowEffect* Glow = Glows[static_cast<size_t>(Index)];
    Glows[static_cast<size_t>(Index)] = nullptr;
    Glow->Free();
}

void HideGlow(int Index, unsigned InRound)
{
    if (InRound == Round)
        HideGlow(Index);
}

void HideAllGlows()
{
    ++Round;
    std::vector<TskGlowEffect*> Hidden;
    Hidden.swap(Glows);
    for (TskGlowEffect* Glow : Hidden)
        if (Glow)
            Glow->Free();
}

unsigned CurrentGlowRound()
{
    return Round;
}

const std::vector<TskGlowEffect*>& GlowList()
{
    return Glows;
}
