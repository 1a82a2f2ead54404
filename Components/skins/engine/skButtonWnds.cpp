#include "Components/skins/engine/skButtonWnds.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kBlendGraph.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kDCScopes.h"
#include "Components/skins/engine/kGlow.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/skScrollPaint.h"
#include "platform/ControlMessages.h"
#include "platform/stdctrls/BitBtn.h"
#include "platform/ui/DCLayout.h"

namespace {
using TButtonBmp = std::unique_ptr<TBitmap, TObjectDeleter>;

// The cache made ready at the window's size.
TBitmap* SizedCache(TskMainWnd* Sub)
{
    Sub->SkinData->InitCacheBmp();
    TBitmap* Cache = Sub->SkinData->CacheBmp.get();
    Cache->SetSize(Sub->WindowSize.X, Sub->WindowSize.Y);
    return Cache;
}

// The cache into DC (the window's own when 0) as the window's own DC lays a picture out: on
// a right-to-left form the window shows the mirror image of its look, as the system's own
// buttons do there, and its prints show the same. SkipColumns at the cache's left are left
// out.
void CopyCacheAsWindow(TskMainWnd* Sub, HDC Given, int SkipColumns = 0)
{
    TBitmap* Cache = Sub->SkinData->CacheBmp.get();
    if (!Cache)
        return;
    const TOwnDC Own(Sub->WndHandle, !Given, TOwnDCKind::Client, TOwnDCLayout::AsWindow);
    DrawLaidOutAsWindow(Sub->WndHandle, Given ? Given : Own.DC(), Cache->Width(), Cache->Height(), [&](HDC Laid) {
        BitBlt(Laid, SkipColumns, 0, Cache->Width() - SkipColumns, Cache->Height(), Cache->Canvas()->Handle(),
               SkipColumns, 0, SRCCOPY);
    });
}

// The caption into R of the window's cache, written so that it reads left to right where
// the window shows its look mirrored.
void WriteCaption(TskMainWnd* Sub, const std::string& Text, const TRect& R, uint32_t Flags, int State)
{
    WriteCachedControlText(Sub->SkinData->CacheBmp.get(), IsMirroredWindow(Sub->WndHandle), Text,
                           IsWindowEnabled(Sub->WndHandle) != FALSE, R, Flags, Sub->SkinData, State);
}

// How a window's cache reaches its DC: as the window lays it out, or left to right for a
// window whose parts are told apart by the pointer's place on the screen.
enum class TCacheLayout { AsWindow, LeftToRight };

// The window painted through its cache: Rebuild prepares it, then it goes to DC (the
// window's own DC when 0) as Layout says, less SkipColumns at the cache's left.
// Rebuild answers false when the subclass is gone (see TskMainWnd::GetParentCacheInfo):
// the paint ends on the saved window.
void PaintThroughCache(TskMainWnd* Sub, HDC DC, const std::function<bool()>& Rebuild, TCacheLayout Layout,
                       int SkipColumns = 0)
{
    Sub->UpdateGeometry();
    const HWND Wnd = Sub->WndHandle;
    PAINTSTRUCT Paint;
    BeginPaint(Wnd, &Paint);
    Sub->SkinData->Updating = Sub->SkinData->IsUpdating();
    if (!Sub->SkinData->Updating) {
        Sub->SkinData->BGChanged = true;
        if (!Rebuild()) {
            EndPaint(Wnd, &Paint);
            return;
        }
        if (Layout == TCacheLayout::AsWindow) {
            CopyCacheAsWindow(Sub, DC, SkipColumns);
        } else if (TBitmap* Cache = Sub->SkinData->CacheBmp.get()) {
            const TGivenOrOwnDC Target(Sub->WndHandle, DC);
            BitBlt(Target.DC(), SkipColumns, 0, Cache->Width() - SkipColumns, Cache->Height(),
                   Cache->Canvas()->Handle(), SkipColumns, 0, SRCCOPY);
        }
    }
    EndPaint(Sub->WndHandle, &Paint);
}

// A disabled window's look: 40 per cent of it over 60 of the parent's background.
bool BlendDisabled(TskMainWnd* Sub, TBitmap* Cache)
{
    TskCacheInfo CI;
    if (!Sub->GetParentCacheInfo(CI))
        return false;
    if (CI.Ready && CI.Bmp) {
        const int X = CI.X + Sub->PosInParent.X;
        const int Y = CI.Y + Sub->PosInParent.Y;
        BlendTransRect(Cache, 0, 0, CI.Bmp, Rect(X, Y, X + Cache->Width() - 1, Y + Cache->Height() - 1), 0.4,
                       static_cast<TColor>(0xFF000000));
    } else {
        BlendBitmapWithColor(Cache, CI.FillColor, TransparentColor, 0.4);
    }
    return true;
}

// The window's own font (WM_GETFONT) for the cache's canvas, or the owner control's; text
// goes on transparently, also into a freshly sized cache.
void TakeWindowFont(TskMainWnd* Sub, TCanvas* Canvas)
{
    SetBkMode(Canvas->Handle(), TRANSPARENT);
    if (TControl* Owner = Sub->SkinData->OwnerControl) {
        Canvas->Font()->Assign(Owner->Font());
        return;
    }
    if (auto Font = reinterpret_cast<HFONT>(SendMessageA(Sub->WndHandle, WM_GETFONT, 0, 0)))
        Canvas->Font()->SetHandle(Font);
}

// The window's rectangle in its parent's client coordinates.
TRect RectInParent(HWND Wnd)
{
    RECT R{};
    GetWindowRect(Wnd, &R);
    MapWindowPoints(nullptr, GetParent(Wnd), reinterpret_cast<POINT*>(&R), 2);
    return Rect(R.left, R.top, R.right, R.bottom);
}

void Repaint(HWND Wnd)
{
    SendMessageA(Wnd, WM_PAINT, 0, 0);
}

// The window becomes the default manager's hot window while the pointer is in it, and
// stops being it when the pointer (held by a capture) is outside; another window's hot
// state is left alone. True when the pointer moved inside the window that was hot already.
bool TrackHotWindow(HWND Wnd)
{
    if (!DefaultSkinManager || HasState(DefaultSkinManager, csDesigning) || !IsWindowEnabled(Wnd))
        return false;
    const bool Hot = DefaultSkinManager->ActiveControl() == Wnd;
    if (CursorInWindow(Wnd)) {
        if (!Hot)
            DefaultSkinManager->SetActiveControl(Wnd);
        return Hot;
    }
    if (Hot)
        DefaultSkinManager->SetActiveControl(nullptr);
    return false;
}

TkMaskData CellOf(const TkMaskData& Mask, int& Width, int& Height)
{
    if (Mask.Bmp) {
        Width = Mask.Bmp->Width() / 3;
        Height = Mask.Bmp->Height() / 2;
    } else {
        Width = Mask.R.Width() / std::max<int>(Mask.ImageCount, 1);
        Height = Mask.R.Height() / (Mask.MaskType + 1);
    }
    return Mask;
}
}

std::string StripLinkTags(std::string Text)
{
    for (const char* Tag : {"<A>", "</A>"})
        for (size_t At = Text.find(Tag); At != std::string::npos; At = Text.find(Tag))
            Text.erase(At, std::char_traits<char>::length(Tag));
    return Text;
}

// ---------------------------------------------------------------------------------------
// TskStaticWnd

TskStaticWnd::TskStaticWnd(HWND Handle, bool RepaintFrame, const std::string& Section, TkSkinManager* Manager,
                           TkCommonData* Data)
    : TskMainWnd(Handle, RepaintFrame, Section, Manager, Data), FFont(New<TFont>())
{
    NONCLIENTMETRICSA Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) {
        HFONT Message = CreateFontIndirectA(&Metrics.lfMessageFont);
        FFont->SetHandle(Message);
        DeleteObject(Message);
    }
}

TskStaticWnd::~TskStaticWnd() = default;

bool TskStaticWnd::IsLeftAlone() const
{
    return (GetWindowLongPtrA(WndHandle, GWL_STYLE) & WS_TABSTOP) != 0 ||
           (GetWindowLongPtrA(WndHandle, GWL_EXSTYLE) & WS_EX_STATICEDGE) != 0;
}

void TskStaticWnd::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_DESTROY || Message.Msg == WM_NCDESTROY) {
        LeaveOnDestroy(Message);
        return;
    }
    if (IsLeftAlone()) {
        PassOn(Message);
        return;
    }
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        if (!IsWindowVisible(WndHandle))
            break;
        PaintStatic(TWMEraseBkgnd{Message}.DC());
        Message.Result = 1;
        return;
    case WM_PAINT: {
        PAINTSTRUCT Paint;
        BeginPaint(WndHandle, &Paint);
        EndPaint(WndHandle, &Paint);
        return;
    }
    // A print asks for no erase of its own: the static is drawn into its DC at once. One
    // with nothing to show leaves the print to its parent and its siblings: a message box
    // keeps an empty icon static over the top of its text and buttons, which the screen
    // shows painted after it.
    case WM_PRINT:
        if (!ShowsNothing())
            PaintStatic(TWMPrint{Message}.DC());
        return;
    case WM_SETTEXT:
        PassOn(Message);
        ReadWndText();
        SkinData->BGChanged = true;
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        return;
    case WM_MOVE:
        SkinData->BGChanged = true;
        PassOn(Message);
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return;
    case WM_NCPAINT: PassOn(Message); return;
    // The system paints a static at once when it is enabled or disabled, or given a new
    // picture, over the skinned look: it is painted with its redraw off, and the skinned
    // look drawn again. A picture static takes the size of its new picture meanwhile; with
    // its redraw off the system leaves the parent unpainted where it no longer lies.
    case WM_ENABLE:
    case STM_SETICON:
    case STM_SETIMAGE: {
        if (!IsWindowVisible(WndHandle))
            break;
        const TRect Before = RectInParent(WndHandle);
        WithoutRedraw(WndHandle, [&] { inherited::WndProc(Message); });
        SkinData->BGChanged = true;
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        if (const HWND Parent = GetParent(WndHandle); Parent && Before != RectInParent(WndHandle)) {
            const RECT Left{Before.Left, Before.Top, Before.Right, Before.Bottom};
            RedrawWindow(Parent, &Left, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        return;
    }
    default: break;
    }
    inherited::WndProc(Message);
}

void TskStaticWnd::PaintStatic(HDC DC)
{
    UpdateGeometry();
    SkinData->BGChanged = true;
    SizedCache(this);
    SendMessageA(WndHandle, SM_SKINCMD, SkinCommandWParam(SMC_PREPARECACHE), 0);
    PaintContent();
    CopyCacheAsWindow(this, DC);
}

void TskStaticWnd::PaintContent()
{
    // A static's text keeps its own alignment (a link's style bits mean other things).
    switch (GetWindowLongPtrA(WndHandle, GWL_STYLE) & SS_TYPEMASK) {
    case SS_CENTER: WriteText(WndText, DT_CENTER); return;
    case SS_RIGHT: WriteText(WndText, DT_RIGHT); return;
    default: WriteText(WndText, DT_LEFT); return;
    }
}

void TskStaticWnd::WriteText(const std::string& Text, UINT Align)
{
    TCanvas* Canvas = SkinData->CacheBmp->Canvas();
    Canvas->Font()->Assign(FFont.get());
    Canvas->Brush()->SetStyle(bsClear);
    SetBkMode(Canvas->Handle(), TRANSPARENT);
    // The text may run 4 pixels past the window on the side it does not lean on (half on
    // each side when centred), so that it wraps alike in every alignment.
    const int Left = Align == DT_RIGHT ? -4 : Align == DT_CENTER ? -2 : 0;
    WriteCaption(this, Text, Rect(Left, 0, Left + WindowSize.X + 4, WindowSize.Y),
                 DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP | Align, 0);
}

void TskLinkWnd::PaintContent()
{
    WriteText(StripLinkTags(WndText), DT_LEFT);
}

void TskIconWnd::PaintContent()
{
    HDC DC = SkinData->CacheBmp->Canvas()->Handle();
    // A bitmap or metafile static has no icon to give: its own picture is drawn, as the window would.
    switch (GetWindowLongPtrA(WndHandle, GWL_STYLE) & SS_TYPEMASK) {
    case SS_BITMAP:
        if (auto Bitmap = SendMessageA(WndHandle, STM_GETIMAGE, IMAGE_BITMAP, 0))
            DrawStateA(DC, nullptr, nullptr, Bitmap, 0, 0, 0, 0, 0, DST_BITMAP | DSS_NORMAL);
        return;
    case SS_ENHMETAFILE:
        if (auto Picture =
                reinterpret_cast<HENHMETAFILE>(SendMessageA(WndHandle, STM_GETIMAGE, IMAGE_ENHMETAFILE, 0))) {
            const RECT Bounds{0, 0, WindowSize.X, WindowSize.Y};
            PlayEnhMetaFile(DC, Picture, &Bounds);
        }
        return;
    default:
        if (auto Icon = reinterpret_cast<HICON>(SendMessageA(WndHandle, STM_GETICON, 0, 0)))
            DrawIconEx(DC, 0, 0, Icon, 0, 0, 0, nullptr, DI_NORMAL);
    }
}

bool TskIconWnd::ShowsNothing() const
{
    switch (GetWindowLongPtrA(WndHandle, GWL_STYLE) & SS_TYPEMASK) {
    case SS_BITMAP: return SendMessageA(WndHandle, STM_GETIMAGE, IMAGE_BITMAP, 0) == 0;
    case SS_ENHMETAFILE: return SendMessageA(WndHandle, STM_GETIMAGE, IMAGE_ENHMETAFILE, 0) == 0;
    default: return SendMessageA(WndHandle, STM_GETICON, 0, 0) == 0;
    }
}

// ---------------------------------------------------------------------------------------
// TskBtnWnd

int TskBtnWnd::ButtonState() const
{
    const LRESULT State = SendMessageA(WndHandle, BM_GETSTATE, 0, 0);
    if (State & BST_PUSHED) {
        HideAllGlows();
        return 2;
    }
    if (!IsWindowEnabled(WndHandle))
        return 0;
    const bool Default = (GetWindowLongPtrA(WndHandle, GWL_STYLE) & BS_DEFPUSHBUTTON) != 0;
    return GetFocus() == WndHandle || SkinData->MouseAbove || Default ? 1 : 0;
}

void TskBtnWnd::RepaintAround(const std::function<void()>& Handle, const std::function<void()>& Then)
{
    const TLifeFlag::TWatch Alive = LifeWatch();
    WithoutRedraw(WndHandle, Handle);
    if (!Alive())
        return;
    if (Then)
        Then();
    SkinData->BGChanged = true;
    Repaint(WndHandle);
}

void TskBtnWnd::WndProc(TMessage& Message)
{
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    // A repaint asks the parent for its background, which may build its form's image and so
    // run the form's OnPaint, and that may free the form and this subclass; so may an
    // owner's handler run as a message passes on.
    const TLifeFlag::TWatch Alive = LifeWatch();
    if (HandleSkinned(Message) || !Alive())
        return;
    const uint32_t Msg = Message.Msg;
    inherited::WndProc(Message);
    if (Msg == WM_MOUSEMOVE && Alive() && !Detached)
        TrackHotWindow(WndHandle);
}

// The messages of the skinned button; false for those that go on to the base.
bool TskBtnWnd::HandleSkinned(TMessage& Message)
{
    switch (Message.Msg) {
    case SM_SKINCMD: return AnswerSkinCommand(Message);
    case WM_PAINT:
        if (!ParamsApplied)
            ApplySkinParams();
        PaintButton(TWMPaint{Message}.DC());
        return true;
    case WM_PRINT: PaintButton(TWMPrint{Message}.DC()); return true;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case WM_UPDATEUISTATE: Message.Result = 1; return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return FocusChanged(Message);
    case WM_ENABLE:
    case WM_SETTEXT:
    case BM_SETSTATE: return RepaintAfter(Message);
    case WM_MOVE: Moved(); return false;
    default: return false;
    }
}

bool TskBtnWnd::AnswerSkinCommand(TMessage& Message)
{
    switch (TSMSkinCmd{Message}.Command()) {
    case SMC_PARENTPAINTED: return PaintHeldBack();
    case SMC_MOUSEENTER: return PointerEntered();
    case SMC_MOUSELEAVE: PointerLeft(); return false;
    default: return false;
    }
}

// The button held its painting back while its parent painted; false when it did not.
bool TskBtnWnd::PaintHeldBack()
{
    if (!SkinData->Updating)
        return false;
    SkinData->Updating = false;
    SkinData->Updating = SkinData->IsUpdating();
    if (!SkinData->Updating)
        RedrawWindow(WndHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return true;
}

// True when the pointer has left the window again: the message is dropped.
bool TskBtnWnd::PointerEntered()
{
    // Only the hot window takes the word: one that comes after the manager moved on to
    // another window (its hot window changed while the word was on its way) leaves the
    // button plain, or it would stay hot with no leave to follow.
    if (SkinData->MouseAbove || !DefaultSkinManager || DefaultSkinManager->ActiveControl() != WndHandle)
        return false;
    if (!CursorInWindow(WndHandle))
        return true;
    SkinData->MouseAbove = true;
    SkinData->BGChanged = true;
    SkinData->Updating = false;
    const TLifeFlag::TWatch Alive = LifeWatch();
    Repaint(WndHandle);
    if (!Alive())
        return true;
    SkinData->UpdateGlow(false, WndHandle);
    return false;
}

void TskBtnWnd::PointerLeft()
{
    if (!SkinData->MouseAbove)
        return;
    HideAllGlows();
    SkinData->MouseAbove = false;
    SkinData->Updating = false;
    SkinData->BGChanged = true;
    Repaint(WndHandle);
}

bool TskBtnWnd::FocusChanged(TMessage& Message)
{
    // A disabled button never shows the focus look.
    if (!IsWindowEnabled(WndHandle))
        return Message.Msg != WM_KILLFOCUS;
    const bool Gained = Message.Msg == WM_SETFOCUS;
    RepaintAround([&] { inherited::WndProc(Message); }, [this, Gained] { SkinData->Focused = Gained; });
    return true;
}

// A visible button is drawn once after its state, text or enabling changed; a hidden one
// leaves the message to the base.
bool TskBtnWnd::RepaintAfter(TMessage& Message)
{
    if (!IsWindowVisible(WndHandle))
        return false;
    if (Message.Msg == BM_SETSTATE)
        RepaintAround([&] { PassOn(Message); });
    else
        RepaintAround([&] { inherited::WndProc(Message); });
    return true;
}

// A see-through section shows what lies under the button's new place.
void TskBtnWnd::Moved()
{
    const TkSkinManager* Manager = SkinData->GetSkinManager();
    if (!Manager)
        return;
    const TkGeneralData& Section = Manager->Sections()[static_cast<size_t>(SkinData->SkinIndex)];
    if (Section.Transparency > 0 || (Section.HotTransparency > 0 && SkinData->ControlIsActive())) {
        SkinData->BGChanged = true;
        Repaint(WndHandle);
    }
}

void TskBtnWnd::PaintButton(HDC DC)
{
    PaintThroughCache(
        this, DC, [this] { return PrepareCache(); }, TCacheLayout::AsWindow);
}

bool TskBtnWnd::PrepareCache()
{
    UpdateGeometry();
    TskCacheInfo CI;
    if (!GetParentCacheInfo(CI))
        return false;
    TBitmap* Cache = SizedCache(this);
    const int State = ButtonState();
    PaintControlItem(SkinData, CI, true, State, Rect(0, 0, WindowSize.X, WindowSize.Y), PosInParent, Cache, true);
    if (!FillTransparentCorners(SkinData, State, this))
        return false;
    DrawCaption();
    DrawGlyph();
    if (!IsWindowEnabled(WndHandle) && !BlendDisabled(this, Cache))
        return false;
    SkinData->BGChanged = false;
    return true;
}

int TskBtnWnd::MaxCaptionWidth() const
{
    if (WndText.empty())
        return 0;
    const TSize Glyph = GlyphSize();
    return WindowSize.X - 2 - (Glyph.cx > 0 ? Glyph.cx + 2 : 0);
}

// Only a multi-line button breaks its caption into lines, as the system draws it.
uint32_t TskBtnWnd::CaptionFlags() const
{
    const bool Multi = (GetWindowLongPtrA(WndHandle, GWL_STYLE) & BS_MULTILINE) != 0;
    return DT_CENTER | DT_EXPANDTABS | (Multi ? DT_WORDBREAK : 0);
}

TSize TskBtnWnd::TextSize()
{
    SkinData->InitCacheBmp();
    TCanvas* Canvas = SkinData->CacheBmp->Canvas();
    RECT R{0, 0, MaxCaptionWidth(), 0};
    DrawTextA(Canvas->Handle(), WndText.c_str(), static_cast<int>(WndText.size()), &R,
              DT_CALCRECT | DT_NOPREFIX | CaptionFlags());
    return {R.right - R.left, R.bottom - R.top};
}

TRect TskBtnWnd::CaptionRect()
{
    const TSize Text = TextSize();
    const int X = (WindowSize.X - Text.cx) / 2;
    const int Y = (WindowSize.Y - Text.cy) / 2;
    TRect R = Rect(X - 1, Y, WindowSize.X - X + 2, WindowSize.Y - Y);
    if (SendMessageA(WndHandle, BM_GETSTATE, 0, 0) & BST_PUSHED)
        OffsetRect(R, 1, 1);
    return R;
}

void TskBtnWnd::DrawCaption()
{
    TCanvas* Canvas = SkinData->CacheBmp->Canvas();
    TakeWindowFont(this, Canvas);
    const TRect R = CaptionRect();
    Canvas->Brush()->SetStyle(bsClear);
    WriteCaption(this, WndText, R, CaptionFlags(), ButtonState() != 0 ? 1 : 0);
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const bool ShowFocus = Manager && Manager->IsValidSkinIndex(SkinData->SkinIndex) &&
                           Manager->Sections()[static_cast<size_t>(SkinData->SkinIndex)].ShowFocus;
    if (IsWindowEnabled(WndHandle) && (SendMessageA(WndHandle, BM_GETSTATE, 0, 0) & BST_FOCUS) && !WndText.empty() &&
        ShowFocus) {
        TRect Focus = R;
        InflateRect(Focus, 1, 1);
        DrawDottedFocusRect(Canvas, Focus);
    }
}

// ---------------------------------------------------------------------------------------
// TskBitBtnWnd

TBitBtn* TskBitBtnWnd::BitBtn() const
{
    return SkinData ? dynamic_cast<TBitBtn*>(SkinData->OwnerControl) : nullptr;
}

bool TskBitBtnWnd::Pushed() const
{
    return (SendMessageA(WndHandle, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
}

TSize TskBitBtnWnd::GlyphSize() const
{
    if (TBitBtn* Button = BitBtn()) {
        TBitmap* Glyph = Button->Glyph();
        if (Glyph->Empty())
            return {0, 0};
        return {Glyph->Width() / Button->NumGlyphs(), Glyph->Height()};
    }
    auto Bitmap = reinterpret_cast<HBITMAP>(SendMessageA(WndHandle, BM_GETIMAGE, IMAGE_BITMAP, 0));
    if (!Bitmap)
        return {0, 0};
    SIZE Dimension{};
    GetBitmapDimensionEx(Bitmap, &Dimension);
    if (Dimension.cx > 0 || Dimension.cy > 0)
        return {Dimension.cx, Dimension.cy};
    // No dimension was set on the bitmap: its own size is the glyph's.
    BITMAP Info{};
    if (!GetObjectA(Bitmap, sizeof(Info), &Info))
        return {0, 0};
    return {Info.bmWidth, Info.bmHeight};
}

TRect TskBitBtnWnd::CaptionRect()
{
    TBitBtn* Button = BitBtn();
    if (!Button) {
        TRect R = inherited::CaptionRect();
        const TSize Glyph = GlyphSize();
        if (Glyph.cx > 0)
            OffsetRect(R, Glyph.cx / 2 + 1, 0);
        return R;
    }
    const TSize Glyph = GlyphSize();
    const TSize Text = TextSize();
    TPoint GlyphPos;
    TRect TextBounds;
    CalcButtonLayout(Rect(0, 0, WindowSize.X, WindowSize.Y), Point(Glyph.cx, Glyph.cy), Point(Text.cx, Text.cy),
                     static_cast<int>(Button->Layout()), 2, 0, 0, GlyphPos, TextBounds, DT_CENTER);
    if (ButtonState() == 2)
        OffsetRect(TextBounds, 1, 1);
    return TextBounds;
}

int TskBitBtnWnd::MaxCaptionWidth() const
{
    TBitBtn* Button = BitBtn();
    if (!Button)
        return inherited::MaxCaptionWidth();
    if (WndText.empty())
        return 0;
    const TSize Glyph = GlyphSize();
    const TButtonLayout Layout = Button->Layout();
    const bool Beside = Layout == TButtonLayout::blGlyphLeft || Layout == TButtonLayout::blGlyphRight;
    const int Width = WindowSize.X - 2 * Button->Margin();
    return Beside && Glyph.cy > 0 ? Width - Glyph.cx - Button->Spacing() : Width;
}

TRect TskBitBtnWnd::GlyphRect()
{
    const TSize Glyph = GlyphSize();
    if (Glyph.cx <= 0)
        return {};
    const int Push = Pushed() ? 1 : 0;
    TBitBtn* Button = BitBtn();
    if (!Button) {
        const int Right = CaptionRect().Left - 2;
        const int Top = (WindowSize.Y - Glyph.cy) / 2 + Push;
        return Rect(Right - Glyph.cx, Top, Right, Top + Glyph.cy);
    }
    const TSize Text = TextSize();
    const int W = WindowSize.X;
    const int H = WindowSize.Y;
    const int S = !WndText.empty() ? Button->Spacing() : 0;
    const int Dx = (W - Glyph.cx - Text.cx - S) / 2;
    const int Dy = (H - Glyph.cy - Text.cy - S) / 2;
    TPoint P;
    switch (Button->Layout()) {
    case TButtonLayout::blGlyphLeft: P = Point(Dx, (H - Glyph.cy) / 2); break;
    case TButtonLayout::blGlyphRight: P = Point((W + S + Text.cx - Glyph.cx) / 2, (H - Glyph.cy) / 2); break;
    case TButtonLayout::blGlyphTop: P = Point((W - Glyph.cx) / 2 + 1, Dy); break;
    case TButtonLayout::blGlyphBottom: P = Point((W - Glyph.cx) / 2 + 1, H - Dy - Glyph.cy); break;
    }
    return Rect(P.X + Push, P.Y + Push, P.X + Push + Glyph.cx, P.Y + Push + Glyph.cy);
}

void TskBitBtnWnd::DrawGlyph()
{
    TBitBtn* Button = BitBtn();
    if (!Button || Button->Glyph()->Empty())
        return;
    const TSize Size = GlyphSize();
    const bool Enabled = IsWindowEnabled(WndHandle) != FALSE;
    const int Index = Enabled && Pushed() ? std::min(Button->NumGlyphs(), 4) - 1 : 0;
    // The cell is drawn from the glyph in 24 bits. The glyph is the program's: one kept in
    // other bits is copied first, so that it keeps its format and its alpha.
    TBitmap* Glyph = Button->Glyph();
    TButtonBmp Copy;
    if (Glyph->PixelFormat() != pf24bit) {
        Copy.reset(New<TBitmap>());
        Copy->Assign(Glyph);
        Copy->SetPixelFormat(pf24bit);
        Glyph = Copy.get();
    }
    const TRect R = GlyphRect();
    const TRect Cell = Rect(Index * Size.cx, 0, (Index + 1) * Size.cx - 1, Size.cy - 1);
    CopyTransRect(SkinData->CacheBmp.get(), Glyph, R.Left, R.Top, Cell, Glyph->Canvas()->Pixels(0, 0), EmptyCacheInfo);
}

// ---------------------------------------------------------------------------------------
// TskCheckBoxWnd

int TskCheckBoxWnd::GlyphImage() const
{
    TkSkinManager* Manager = SkinData->GetSkinManager();
    if (!Manager)
        return -1;
    const LRESULT State = SendMessageA(WndHandle, BM_GETSTATE, 0, 0);
    const int Check = (State & BST_INDETERMINATE) ? 2 : (State & BST_CHECKED) ? 1 : 0;
    const LONG_PTR Type = GetWindowLongPtrA(WndHandle, GWL_STYLE) & BS_TYPEMASK;
    const bool Radio = Type == BS_RADIOBUTTON || Type == BS_AUTORADIOBUTTON;
    // Unchecked, checked and grayed images of GLOBALINFO, in the manager's order.
    static constexpr int BoxImages[] = {1, 0, 2};
    static constexpr int RadioImages[] = {4, 3, 5};
    return Manager->CommonIndexes().CheckBoxes[static_cast<size_t>(Radio ? RadioImages[Check] : BoxImages[Check])];
}

bool TskCheckBoxWnd::PrepareCache()
{
    UpdateGeometry();
    TskCacheInfo CI;
    if (!GetParentCacheInfo(CI))
        return false;
    TBitmap* Cache = SizedCache(this);
    TCanvas* Canvas = Cache->Canvas();
    TakeWindowFont(this, Canvas);
    const bool Hot = SkinData->MouseAbove || GetFocus() == WndHandle;
    const int W = WindowSize.X;
    const int H = WindowSize.Y;
    PaintControlItem(SkinData, CI, true, Hot ? 1 : 0, Rect(0, 0, W, H), PosInParent, Cache, true);
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const LONG_PTR Style = GetWindowLongPtrA(WndHandle, GWL_STYLE);
    const bool LeftText = (Style & BS_LEFTTEXT) != 0;
    const LRESULT State = SendMessageA(WndHandle, BM_GETSTATE, 0, 0);

    int GlyphWidth = 16;
    int GlyphHeight = 16;
    const int Checked = Manager ? Manager->CommonIndexes().CheckBoxes[0] : -1;
    if (Manager && Manager->IsValidImgIndex(Checked))
        CellOf(Manager->Images()[static_cast<size_t>(Checked)], GlyphWidth, GlyphHeight);
    if (!WndText.empty()) {
        const bool Multi = (Style & BS_MULTILINE) != 0;
        const int Available = W - GlyphWidth - 2;
        RECT Measure{0, 0, Available, 0};
        DrawTextA(Canvas->Handle(), WndText.c_str(), static_cast<int>(WndText.size()), &Measure,
                  DT_CALCRECT | (Multi ? DT_WORDBREAK : DT_SINGLELINE));
        const int Top = std::max(static_cast<int>(H - (Measure.bottom - Measure.top)) / 2, 0);
        TRect R = LeftText ? Rect(2, Top, 2 + Available, H - Top) : Rect(W - Available + 2, Top, W + 2, H - Top);
        if (!LeftText)
            OffsetRect(R, Multi ? -1 : 0, -1);
        Canvas->Brush()->SetStyle(bsClear);
        WriteCaption(this, WndText, R, Multi ? DT_CENTER | DT_WORDBREAK : DT_SINGLELINE, Hot ? 1 : 0);
        if (State & BST_FOCUS) {
            InflateRect(R, 1, 0);
            DrawDottedFocusRect(Canvas, R);
        }
    }
    const int Image = GlyphImage();
    if (Manager && Manager->IsValidImgIndex(Image)) {
        int CellWidth = 0;
        int CellHeight = 0;
        const TkMaskData Mask = CellOf(Manager->Images()[static_cast<size_t>(Image)], CellWidth, CellHeight);
        const int GlyphState = (State & BST_PUSHED) ? 2 : (State & BST_FOCUS) || SkinData->MouseAbove ? 1 : 0;
        PaintGlyphMask(Cache, Point(LeftText ? W - CellWidth : 0, (H - CellHeight) / 2), GlyphState, 1, Mask,
                       MakeCacheInfo(Cache, 0, 0));
    }
    if (!IsWindowEnabled(WndHandle) && !BlendDisabled(this, Cache))
        return false;
    SkinData->BGChanged = false;
    return true;
}

void TskCheckBoxWnd::PaintCheckBox(HDC DC)
{
    // The parent hears that the box paints also while the box holds its painting back: the
    // word only lets a parent that lends its picture make that ready, and changes nothing.
    if (ParentHandle || GetParent(WndHandle))
        SendSkinCommandToWnd(GetParent(WndHandle), SMC_CHILDPAINTING);
    if (!IsWindowVisible(WndHandle) && !DC) {
        PAINTSTRUCT Paint;
        BeginPaint(WndHandle, &Paint);
        EndPaint(WndHandle, &Paint);
        return;
    }
    PaintThroughCache(
        this, DC, [this] { return PrepareCache(); }, TCacheLayout::AsWindow);
}

void TskCheckBoxWnd::WndProc(TMessage& Message)
{
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    // The owner's handlers run as a message passes on (OnEnter, OnClick) and may free it
    // and so this subclass.
    const TLifeFlag::TWatch Alive = LifeWatch();
    switch (Message.Msg) {
    case SM_SKINCMD:
        if (const uint16_t Command = TSMSkinCmd{Message}.Command();
            Command == SMC_MOUSEENTER || Command == SMC_MOUSELEAVE) {
            SkinData->MouseAbove = Command == SMC_MOUSEENTER;
            SkinData->Updating = false;
            Repaint(WndHandle);
            if (!Alive())
                return;
        }
        break;
    case WM_ERASEBKGND:
    case WM_NCPAINT: return;
    case WM_PAINT: PaintCheckBox(TWMPaint{Message}.DC()); return;
    case WM_PRINT: PaintCheckBox(TWMPrint{Message}.DC()); return;
    case WM_ENABLE:
    case BM_SETCHECK:
    case BM_SETSTATE:
    // The system draws a button anew at once on a new text, over the skinned look.
    case WM_SETTEXT:
        if (!IsWindowVisible(WndHandle))
            break;
        WithoutRedraw(WndHandle, [&] { inherited::WndProc(Message); });
        if (Alive())
            Repaint(WndHandle);
        return;
    default: break;
    }
    const TMessage Sent = Message;
    inherited::WndProc(Message);
    if (!Alive() || Detached)
        return;
    if (Sent.Msg == WM_SETFOCUS || Sent.Msg == WM_KILLFOCUS || (Sent.Msg == WM_KEYDOWN && Sent.WParam == VK_SPACE))
        Repaint(WndHandle);
    else if (Sent.Msg == WM_NCHITTEST && DefaultSkinManager && IsWindowEnabled(WndHandle))
        DefaultSkinManager->SetActiveControl(WndHandle);
}

// ---------------------------------------------------------------------------------------
// TskSpinWnd

bool TskSpinWnd::IsVertical() const
{
    return (GetWindowLongPtrA(WndHandle, GWL_STYLE) & UDS_HORZ) == 0;
}

bool TskSpinWnd::PrepareCache()
{
    TskCacheInfo CI;
    if (!GetParentCacheInfo(CI))
        return false;
    TBitmap* Cache = SizedCache(this);
    const int W = WindowSize.X;
    const int H = WindowSize.Y;
    const TRect First = IsVertical() ? Rect(ArrowOffset, 0, W, (H + 1) / 2) : Rect(0, 0, (W + 1) / 2, H);
    const TRect Second = IsVertical() ? Rect(ArrowOffset, H / 2, W, H) : Rect(W / 2, 0, W, H);
    // The arrows are the skin's scroll-button glyphs: up and down, or left and right.
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const auto& Parts = Manager->CommonIndexes().ScrollParts;
    const int FirstGlyph = Parts[IsVertical() ? 0 : 2].Glyph;
    const int SecondGlyph = Parts[IsVertical() ? 1 : 3].Glyph;
    for (const auto& [R, State, Glyph] :
         {std::tuple{First, FirstState, FirstGlyph}, std::tuple{Second, SecondState, SecondGlyph}}) {
        TskCacheInfo Under = CI;
        PaintControlItem(SkinData, Under, true, State, R, Point(PosInParent.X + R.Left, PosInParent.Y + R.Top), Cache,
                         true);
        PaintScrollGlyph(Cache, Glyph, State, R, Manager);
    }
    SkinData->BGChanged = false;
    return true;
}

void TskSpinWnd::PaintSpin(HDC DC)
{
    UpdateGeometry();
    POINT Cursor{};
    GetCursorPos(&Cursor);
    const TRect& R = WindowRect;
    FirstState = SecondState = 0;
    // The button under the pointer is told as the system's spin tells it, in its own layout:
    // a mirrored spin has its first button on the screen's right, and shows its look
    // mirrored, over its parent's picture as that parent lends it.
    const bool Mirrored = IsMirroredWindow(WndHandle);
    if (Cursor.x >= R.Left && Cursor.x < R.Right && Cursor.y >= R.Top && Cursor.y < R.Bottom) {
        const int X = Mirrored ? R.Right - 1 - Cursor.x : Cursor.x - R.Left;
        const bool InFirst = IsVertical() ? Cursor.y < R.Top + R.Height() / 2 : X < R.Width() / 2;
        (InFirst ? FirstState : SecondState) = Pressed ? 2 : 1;
    }
    PaintThroughCache(
        this, DC, [this] { return PrepareCache(); }, Mirrored ? TCacheLayout::AsWindow : TCacheLayout::LeftToRight,
        IsVertical() ? ArrowOffset : 0);
}

void TskSpinWnd::WndProc(TMessage& Message)
{
    // A skin without the spin's section draws it as buttons.
    if (SkinData && SkinData->GetSkinManager() && SkinData->SkinIndex < 0 && SkinData->SkinSection() != "BUTTON")
        SkinData->SetSkinSection("BUTTON");
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT: PaintSpin(TWMPaint{Message}.DC()); return;
    case WM_ERASEBKGND:
    case WM_NCPAINT: return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    // A press whose release goes elsewhere ends with the mode or the capture, or the
    // button would look pressed from then on.
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
        Pressed = Message.Msg == WM_LBUTTONDOWN;
        inherited::WndProc(Message);
        Repaint(WndHandle);
        return;
    case WM_MOUSELEAVE: InvalidateRect(WndHandle, nullptr, FALSE); break;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    inherited::WndProc(Message);
    // Within the hot spin the pointer may have gone to the other button.
    if (Msg == WM_MOUSEMOVE && !Detached && TrackHotWindow(WndHandle))
        Repaint(WndHandle);
}

// ---------------------------------------------------------------------------------------
// TskSizerWnd

// A DC handed in (a print, or a paint into a given DC) gets the grip and leaves the
// window's own update region alone; else the window is painted.
void TskSizerWnd::PaintGrip(HDC Given)
{
    UpdateGeometry();
    std::optional<TPaintSession> Painting;
    if (!Given)
        Painting.emplace(WndHandle);
    TkSkinManager* Manager = SkinData->GetSkinManager();
    const int Grip =
        Manager ? Manager->GetMaskIndex(Manager->CommonIndexes().GlobalInfo, "GLOBALINFO", "GRIPIMAGE") : -1;
    // A skin without a grip image still shows the parent's background there: the grip's own
    // erase is dropped, so an unpainted grip would show whatever the screen held before.
    if (Manager && WindowSize.X > 0 && WindowSize.Y > 0) {
        TButtonBmp Bmp(CreateBmp24(WindowSize.X, WindowSize.Y));
        TskBackgroundInfo Info;
        Info.PleaseDraw = true;
        Info.DrawDC = Bmp->Canvas()->Handle();
        Info.R = Rect(0, 0, WindowSize.X, WindowSize.Y);
        Info.OffsetX = PosInParent.X;
        Info.OffsetY = PosInParent.Y;
        GetBgInfoOfWnd(Info, GetParent(WndHandle), true);
        if (Manager->IsValidImgIndex(Grip)) {
            const TkMaskData& Mask = Manager->Images()[static_cast<size_t>(Grip)];
            const int CellWidth = Mask.R.Width() / std::max<int>(Mask.ImageCount, 1);
            const int CellHeight = Mask.R.Height() / (Mask.MaskType + 1);
            PaintGlyphMask(Bmp.get(),
                           Point(std::max(WindowSize.X - CellWidth, 0), std::max(WindowSize.Y - CellHeight, 0)), 0, 1,
                           Mask, MakeCacheInfo(Bmp.get(), 0, 0));
        }
        // Built as the window lays it out: a mirrored grip, counted from its parent's right
        // edge, shows the picture it lies over and its glyph mirrored, in its bottom-left corner.
        const TOwnDC Own(WndHandle, !Given, TOwnDCKind::Window, TOwnDCLayout::AsWindow);
        DrawLaidOutAsWindow(WndHandle, Given ? Given : Own.DC(), WindowSize.X, WindowSize.Y, [&](HDC Laid) {
            BitBlt(Laid, 0, 0, WindowSize.X, WindowSize.Y, Bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
        });
    }
}

void TskSizerWnd::WndProc(TMessage& Message)
{
    if (!SkinnedNow()) {
        inherited::WndProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_PAINT: PaintGrip(TWMPaint{Message}.DC()); return;
    case WM_ERASEBKGND:
    case WM_NCPAINT: return;
    case WM_NCLBUTTONDOWN:
        // The corner answer to the hit test below shows the sizing pointer over the grip, but
        // a press there would then size the grip itself, the window that answered. The grip
        // sizes its parent instead, from the corner it shows, as the system's own grip does.
        if (Message.WParam == HTBOTTOMRIGHT && !Detached) {
            const bool Mirrored = (GetWindowLongPtrA(WndHandle, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
            SendMessageA(GetParent(WndHandle), WM_SYSCOMMAND, SC_SIZE + (Mirrored ? WMSZ_BOTTOMLEFT : WMSZ_BOTTOMRIGHT),
                         Message.LParam);
            return;
        }
        break;
    default: break;
    }
    const uint32_t Msg = Message.Msg;
    inherited::WndProc(Message);
    if (Msg == WM_NCHITTEST && !Detached) {
        Message.Result = HTBOTTOMRIGHT;
        if (DefaultSkinManager && IsWindowEnabled(WndHandle))
            DefaultSkinManager->SetActiveControl(nullptr);
    }
}
