#include "Components/skins/engine/skStatusBarWnd.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/StatusBar.h"
#include "platform/ui/DCLayout.h"

namespace {
bool IsSimple(HWND Bar)
{
    return SendMessageA(Bar, SB_ISSIMPLE, 0, 0) == 1;
}
}

TskStatusBarWnd::TskStatusBarWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                                 TkCommonData* Data)
    : TskMainWnd(Handle, RepaintFrame, Section, Manager, Data),
      StatusBar(dynamic_cast<TStatusBar*>(SkinData->OwnerControl))
{
}

std::string TskStatusBarWnd::StatusPanelText(int Index) const
{
    if (SendMessageA(WndHandle, SB_GETPARTS, 0, 0) == 0)
        return {};
    if (IsSimple(WndHandle))
        return SimpleText();
    if (!StatusBar)
        return {};
    if (StatusBar->PanelCount() == 0)
        return StatusBar->SimpleText();
    return Index >= 0 && Index < StatusBar->PanelCount() ? StatusBar->Panel(Index).Text : std::string();
}

std::string TskStatusBarWnd::SimpleText() const
{
    if (SendMessageA(WndHandle, SB_GETPARTS, 0, 0) == 0 || !IsSimple(WndHandle))
        return {};
    // A simple bar has one text, read as that of part 0, and whole: a fixed buffer would cut
    // a long text or be overrun by it.
    const auto Length = static_cast<int>(LOWORD(SendMessageA(WndHandle, SB_GETTEXTLENGTHA, 0, 0)));
    if (Length <= 0)
        return {};
    std::string Text(static_cast<size_t>(Length) + 1, '\0');
    SendMessageA(WndHandle, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(Text.data()));
    Text.resize(static_cast<size_t>(Length));
    return Text;
}

void TskStatusBarWnd::PaintStatusPanel(int Index, const TRect& R)
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    if (!Manager || !Manager->IsValidSkinIndex(SkinData->SkinIndex))
        return;
    TBitmap* Cache = SkinData->CacheBmp.get();
    const int W = WindowSize.X;
    const int H = WindowSize.Y;
    const bool Simple = IsSimple(WndHandle);
    const int Mask = Manager->GetMaskIndex(SkinData->SkinIndex, SkinData->SkinSection(), "STATUSPANELMASK");
    if (Manager->IsValidImgIndex(Mask)) {
        PaintSkinMask(Cache, Simple ? Rect(0, 0, W, H) : R, true, EmptyCacheInfo,
                      Manager->Images()[static_cast<size_t>(Mask)], 0, true);
    } else if (!Simple && Index < SendMessageA(WndHandle, SB_GETPARTS, 0, 0) - 1) {
        // Every part but the last ends with a divider.
        const int Divider = Manager->GetSkinIndex("DIVIDER");
        const int Border = Manager->GetMaskIndex(Divider, "DIVIDER", "BORDERSMASK");
        if (Manager->IsValidSkinIndex(Divider) && Manager->IsValidImgIndex(Border)) {
            const int Width = Manager->GetMaskCellSize(Border).X - 1;
            if (Width > 0 && H > 2) {
                std::unique_ptr<TBitmap, TObjectDeleter> D(CreateBmp24(Width, H - 2));
                BitBlt(D->Canvas()->Handle(), 0, 0, Width, H - 2, Cache->Canvas()->Handle(), R.Right - Width, R.Top,
                       SRCCOPY);
                PaintSkinItem(Divider, "DIVIDER", MakeCacheInfo(Cache, 0, 0), true, 0, Rect(0, 0, Width, H - 2),
                              Point(R.Right - Width, 1), D.get(), Manager, -1, -1);
                BitBlt(Cache->Canvas()->Handle(), R.Right - Width, 1, Width, H - 2, D->Canvas()->Handle(), 0, 0,
                       SRCCOPY);
            }
        }
    }
    const std::string Text = StatusPanelText(Index);
    if (Text.empty())
        return;
    TRect T = R;
    InflateRect(T, -1, -1);
    T.Bottom -= 1;
    T.Left += 2;
    T.Right -= 4;
    TCanvas* Canvas = Cache->Canvas();
    // A bar that is no toolkit status bar still has its text written, in its own font: the
    // skinned picture covers the text the common control would show.
    if (StatusBar)
        Canvas->Font()->Assign(StatusBar->Font());
    else if (auto Font = reinterpret_cast<HFONT>(SendMessageA(WndHandle, WM_GETFONT, 0, 0)))
        Canvas->Font()->SetHandle(Font);
    SetBkMode(Canvas->Handle(), TRANSPARENT);
    std::string Shown;
    CutTextToWidth(Canvas, Text, T.Width(), Shown);
    // A status text is shown as written, as the common control shows it: an "&" is no prefix.
    const uint32_t Flags = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // A mirrored bar shows the mirror image of its cache: the text goes in mirrored, to read right there.
    WriteCachedControlText(Cache, IsMirroredWindow(WndHandle), Shown, true, T, Flags, SkinData, 0);
}

bool TskStatusBarWnd::PrepareCache()
{
    SkinData->InitCacheBmp();
    TBitmap* Cache = SkinData->CacheBmp.get();
    Cache->SetSize(WindowSize.X, WindowSize.Y);
    TskCacheInfo CI;
    if (!GetParentCacheInfo(CI))
        return false;
    PaintControlItem(SkinData, CI, false, 0, Rect(0, 0, WindowSize.X, WindowSize.Y), PosInParent, Cache, true);
    if (IsSimple(WndHandle)) {
        PaintStatusPanel(-1, Rect(0, 1, WindowSize.X - 1, WindowSize.Y - 1));
    } else {
        const int Parts = static_cast<int>(SendMessageA(WndHandle, SB_GETPARTS, 0, 0));
        for (int I = 0; I < Parts; ++I) {
            RECT R{};
            SendMessageA(WndHandle, SB_GETRECT, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&R));
            TRect Part = Rect(R.left, R.top, R.right, R.bottom);
            InflateRect(Part, -1, -1);
            PaintStatusPanel(I, Part);
        }
    }
    SkinData->BGChanged = false;
    return true;
}

void TskStatusBarWnd::PaintToDC(HDC DC)
{
    UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
    if (!PrepareCache())
        return;
    HDC Target = DC ? DC : GetWindowDC(WndHandle);
    // Laid out as the bar's own DC lays it out, a print too: a mirrored bar shows its parts from the right.
    DrawLaidOutAsWindow(WndHandle, Target, WindowSize.X, WindowSize.Y, [this](HDC Laid) {
        BitBlt(Laid, 0, 0, WindowSize.X, WindowSize.Y, SkinData->CacheBmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    });
    if (!DC)
        ReleaseDC(WndHandle, Target);
}

void TskStatusBarWnd::PaintBorder()
{
    UpdateWndGeometry(WndHandle, ParentHandle, WindowRect, PosInParent, WindowSize, ParentWindowRect);
    if (!StatusBar)
        return;
    if ((SkinData->BGChanged || !SkinData->CacheBmp) && !PrepareCache())
        return;
    TBitmap* Cache = SkinData->CacheBmp.get();
    HDC DC = GetWindowDC(WndHandle);
    BitBltBorderStrips(DC, 0, 0, WindowSize.X, WindowSize.Y, Cache->Canvas()->Handle(), 0, 0, StatusBar->BorderWidth());
    ReleaseDC(WndHandle, DC);
}

void TskStatusBarWnd::WndProc(TMessage& Message)
{
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT: {
        InvalidateRect(WndHandle, nullptr, TRUE);
        PAINTSTRUCT Paint;
        BeginPaint(WndHandle, &Paint);
        EndPaint(WndHandle, &Paint);
        return;
    }
    case WM_ERASEBKGND:
    case WM_PRINT:
        // WM_PRINT carries its DC where WM_ERASEBKGND does.
        PaintToDC(TWMEraseBkgnd{Message}.DC());
        Message.Result = 1;
        return;
    case WM_NCPAINT:
        if (FormAnimationRunning)
            NoteHeldBackPaint(WndHandle);
        else
            PaintBorder();
        return;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    // The bar's own handling runs the owner's code (OnResize at a new size), which may free
    // the form or its skin, and this subclass with it.
    const TLifeFlag::TWatch Alive = LifeWatch();
    inherited::WndProc(Message);
    if (Msg == WM_SIZE && Alive() && !Detached)
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}
