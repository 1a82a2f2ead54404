/*
 * Hooks the owner form's window procedure and paints its caption bar: a gradient in pcControl
 * mode, or the OnPaint event in pcOwnerDraw mode, followed by the title. When fsUseFormCaption is
 * off, HoldTitle moves the form's title into FCaptionText and leaves the form a single blank.
 * HookedWindowProc then catches WM_SETTEXT and answers WM_GETTEXT and WM_GETTEXTLENGTH with that
 * blank, and ReleaseTitle writes the title back. PaintCaption checks CaptionPaintAllowed, takes
 * the window DC for FCanvas and calls PaintCaptionOn, which hands off to ChooseTitleFont and
 * DrawTitle. The setters repaint the caption, or call RefreshFrame in pcNone mode so the system
 * redraws its own caption.
 */
#include "Components/xc/XcFormStyler.h"

#include <algorithm>
#include <cstring>

#include "Components/xc/Xc3DCaption.h"
#include "Components/xc/XcCaptionText.h"
#include "Components/xc/XcClass.h"
#include "Components/xc/XcDrawing.h"
#include "Components/xc/XcSysIn.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

namespace {
// The system draws captions with gradients itself (Windows 98 and later, Windows 2000,
// or a themed program).
bool SystemDrawsGradientCaptions()
{
    const TXcVersionFlags& Flags = XcVersionFlags();
    return Flags.IsWin98Up || Flags.IsWin2000 || (ThemeService().Available() && ThemeService().IsAppThemed());
}

// Takes the font of a LOGFONT; the platform font keeps its own handle.
void TakeStylerFont(TFont* Font, const LOGFONTA& Log)
{
    HFONT Handle = CreateFontIndirectA(&Log);
    // When the font cannot be made, Font keeps what it had.
    if (!Handle)
        return;
    Font->SetHandle(Handle);
    DeleteObject(Handle);
}
}

TXcFormStyler::TXcFormStyler(TComponent* AOwner)
    : TXcWndProcComponent(AOwner),
      FCanvas(New<TCanvas>()),
      FFont(New<TFont>()),
      FFont3D(New<TXc3DCaption>()),
      FIconBitmap(New<TBitmap>())
{
    if (HasState(AOwner, csDesigning) && CheckOneInstance(AOwner, StaticClass(), false))
        throw XcEOneInstError(ClassName(), 0);
    // Read only here, so a system or theme change after construction is not seen.
    FSystemGradientCaptions = SystemDrawsGradientCaptions();
    SetHandleMDI(true);
    FFont->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
    FFont3D->OnChange = [this](TObject* Sender) { SubObjectChanged(Sender); };
}

TXcFormStyler::~TXcFormStyler()
{
    // Cleared first, so that font changes during teardown cannot reach SubObjectChanged on a
    // styler that is going away.
    FFont->OnChange = nullptr;
    FFont3D->OnChange = nullptr;
    // A styler freed while it holds the title gives it back; a form that is going (no
    // control any more) needs none.
    ReleaseTitle();
}

void TXcFormStyler::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    if (FPaintMode != pcNone)
        PaintCaption(false);
}

void TXcFormStyler::SetColors(uint8_t Value)
{
    if (FColors == Value)
        return;
    FColors = Value;
    // Colors is used only by the gradient of pcControl, so the owner-draw mode needs no repaint.
    if (FPaintMode == pcControl)
        PaintCaption(false);
}

void TXcFormStyler::SetFont(TFont* Value)
{
    FFont->Assign(Value);
}

void TXcFormStyler::SetFont3D(TXc3DCaption* Value)
{
    FFont3D->Assign(Value);
}

void TXcFormStyler::SetPaintMode(TXcPaintMode Value)
{
    if (FPaintMode == Value)
        return;
    FPaintMode = Value;
    // In pcNone mode the styler paints nothing, and the system is made to draw its frame over what
    // was painted before.
    if (FPaintMode != pcNone)
        PaintCaption(true);
    else
        RefreshFrame();
}

void TXcFormStyler::SetOptions(TXcFormStyleOptions Value)
{
    if (FOptions == Value)
        return;
    // While hooked, the title moves between the form and the styler with the option: it is
    // taken before the hook answers for it, and given back once the hook passes it on.
    const bool Hides = !Value.Contains(fsUseFormCaption);
    if (IsHooked() && Hides)
        HoldTitle();
    FOptions = Value;
    // ReleaseTitle does nothing unless a title is held. Example: clearing fsUseFormCaption while
    // hooked stores the title "Main" and shows " "; setting it again writes "Main" back.
    if (!Hides)
        ReleaseTitle();
    if (FPaintMode != pcNone)
        PaintCaption(true);
    else
        RefreshFrame();
}

void TXcFormStyler::SubObjectChanged(TObject*)
{
    // FFont and FFont3D are used only without fsUseDefaultFont, so otherwise their changes need no
    // repaint.
    if (FPaintMode != pcNone && !FOptions.Contains(fsUseDefaultFont))
        PaintCaption(false);
}

void TXcFormStyler::RefreshFrame()
{
    if (OwnerReady())
        SendMessageA(static_cast<TWinControl*>(OwnerForm())->Handle(), WM_NCACTIVATE, 1, 0);
}

void TXcFormStyler::RefreshCaption()
{
    if (OwnerReady())
        PaintCaption(false);
}

void TXcFormStyler::HoldTitle()
{
    // A second hold would overwrite the stored title with the blank, so a held title or a missing
    // owner stops here.
    if (FTitleHeld || !OwnerForm())
        return;
    FCaptionText = OwnerForm()->Caption();
    OwnerForm()->SetCaption(" ");
    FTitleHeld = true;
}

void TXcFormStyler::ReleaseTitle()
{
    if (!FTitleHeld)
        return;
    // Cleared before SetCaption, so the WM_SETTEXT it sends passes through the hook to the form
    // instead of being taken as a new held title.
    FTitleHeld = false;
    if (OwnerForm())
        OwnerForm()->SetCaption(FCaptionText);
}

void TXcFormStyler::InstallIfEnabled()
{
    if (!Enabled())
        return;
    // The form's own caption is read and blanked before the hook answers for it.
    if (!IsHooked() && CaptionHidden())
        HoldTitle();
    TXcWndProcComponent::InstallIfEnabled();
    // When the install did not hook, the title held just before is given back, since no hook
    // answers for the blank.
    if (!IsHooked())
        ReleaseTitle();
    // While loading, painting waits; the properties are not all set yet.
    if (!HasState(this, csLoading))
        PaintCaption(true);
}

void TXcFormStyler::RemoveHookState()
{
    TXcWndProcComponent::RemoveHookState();
    // Emptied so a later PaintCaption cannot draw a stale icon, since it tests the bitmap's width.
    FIconBitmap->SetSize(0, 0);
    // Only a title the styler took is written back, never one it did not blank.
    ReleaseTitle();
    if (!Destroying())
        RefreshFrame();
}

void TXcFormStyler::HookedWindowProc(TMessage& Message)
{
    // Handled ahead of the Enabled and paint mode test, so a held title is kept up to date even
    // while nothing is painted.
    if (Message.Msg == WM_SETTEXT && FTitleHeld && !Destroying()) {
        // A new title while the styler holds it: kept and drawn, the system still sees the blank.
        const TWMSetText SetText{Message};
        // A null text is stored as an empty title; Result 1 reports success while the form keeps
        // its blank.
        FCaptionText = SetText.Text() ? SetText.Text() : "";
        Message.Result = 1;
        RefreshCaption();
        return;
    }
    if (!Enabled() || FPaintMode == pcNone || Destroying()) {
        TXcWndProcComponent::HookedWindowProc(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_GETTEXT:
        // A shown caption is passed on to the form's own procedure.
        if (!CaptionHidden()) {
            Message.Result = 0;
            break;
        }
        // The blank title, cut to the buffer.
        TWMGetText{Message}.Answer(" ");
        return;
    case WM_GETTEXTLENGTH:
        if (CaptionHidden()) {
            // The length of the single blank.
            Message.Result = 1;
            return;
        }
        break;
    case WM_NCPAINT:
        // The system draws the frame first and the styler paints over it; an inactive caption
        // without fsInactiveGradient is left as the system drew it.
        TXcWndProcComponent::HookedWindowProc(Message);
        if (FActive || FOptions.Contains(fsInactiveGradient))
            PaintCaption(true);
        Message.Result = 0;
        return;
    case WM_NCACTIVATE:
        // FActive is set before the system handles the message, so the repaint that follows uses
        // the new state.
        FActive = TWMNCActivate{Message}.Active();
        TXcWndProcComponent::HookedWindowProc(Message);
        if (FActive || FOptions.Contains(fsInactiveGradient))
            PaintCaption(false);
        // Result 1 lets the activation change go ahead.
        Message.Result = 1;
        return;
    default: break;
    }
    TXcWndProcComponent::HookedWindowProc(Message);
}

bool TXcFormStyler::CaptionPaintAllowed(HWND Window) const
{
    // FPainting stops a message sent during painting from starting a second paint on the same
    // canvas.
    if (HasState(this, csDesigning) || !Enabled() || FPaintMode == pcNone || FPainting)
        return false;
    auto* Form = dynamic_cast<TWinControl*>(OwnerForm());
    if (!Form || !Form->HandleAllocated() || !Window || !IsWindow(Window) || !IsWindowVisible(Window))
        return false;
    // A minimized window is painted only when the system uses new-style controls.
    if (IsIconic(Window) && !XcSystemService().NewStyleControls())
        return false;
    // With fsCheckSystemGradient the styler stands aside when the system paints gradient captions
    // itself and the screen has more than 8 bits per pixel.
    return !(FOptions.Contains(fsCheckSystemGradient) && FSystemGradientCaptions && GetScreenColorDepth() > 8);
}

void TXcFormStyler::PaintCaption(bool Full)
{
    auto* Form = dynamic_cast<TWinControl*>(OwnerForm());
    HWND Window = Form && Form->HandleAllocated() ? HookTargetHandle() : nullptr;
    if (!CaptionPaintAllowed(Window))
        return;
    // With the caption shown, the title is read from the form at every paint; the form is not null
    // here because CaptionPaintAllowed checked it.
    if (!CaptionHidden())
        FCaptionText = Form->Caption();
    // A window DC is needed, since the caption bar lies outside the client area.
    HDC DC = GetWindowDC(Window);
    if (!DC)
        return;
    // The paint events are the caller's code, which may free the styler (its form, say):
    // the canvas goes with it, the DC goes back to the saved window.
    const TLifeFlag::TWatch Alive = LifeWatch();
    FCanvas->SetHandle(DC);
    FPainting = true;
    const auto End = [&] {
        if (Alive()) {
            FCanvas->SetHandle(nullptr);
            FPainting = false;
        }
        // Window and DC are locals, so the DC is released even when the styler is already gone.
        ReleaseDC(Window, DC);
    };
    try {
        PaintCaptionOn(Window, Full);
    } catch (...) {
        End();
        throw;
    }
    End();
}

void TXcFormStyler::PaintCaptionOn(HWND Window, bool Full)
{
    const bool OwnerDraw = FPaintMode == pcOwnerDraw;
    uint16_t Flags = cfRightFromText;
    // GetCaptionRects takes these flags and may add others to them, such as cfHasIconArea and
    // cfToolWindow, read below.
    if (OwnerDraw && FOptions.Contains(fsAdjustRect))
        Flags |= cfIconAreaAlways;
    auto* Form = dynamic_cast<TCustomForm*>(OwnerForm());
    if (Form && Form->BorderStyle() == bsSingle)
        Flags |= cfTreatAsIconArea;
    TRect CaptionRect;
    TRect TextRect;
    GetCaptionRects(Window, CaptionRect, TextRect, Flags);
    const bool IconArea = Flags & cfHasIconArea;

    if (!OwnerDraw) {
        const TRect IconPart{CaptionRect.Left, CaptionRect.Top, TextRect.Left, CaptionRect.Bottom};
        // Only a full paint saves the icon area from the window, before the gradient covers it; a
        // partial paint reuses the saved copy.
        if (IconArea && Full) {
            FIconBitmap->SetSize(IconPart.Width(), IconPart.Height());
            FIconBitmap->Canvas()->CopyRect(TRect{0, 0, IconPart.Width(), IconPart.Height()}, FCanvas.get(), IconPart);
        }
        if (FActive || FOptions.Contains(fsInactiveGradient)) {
            FillTwoColorGradient(FCanvas.get(), CaptionRect, clBlack, FActive ? clActiveCaption : clInactiveCaption,
                                 FColors, gstHorizontal, 0, 0);
            if (IconArea && XcSystemService().NewStyleControls() && FIconBitmap->Width() > 0) {
                TRect Drawn;
                // The saved icon is laid back over the gradient, masked by its bottom-left pixel
                // colour.
                DrawBitmapRect(FCanvas.get(), IconPart, FIconBitmap.get(), xdMaskByColor,
                               FIconBitmap->Canvas()->Pixels(0, FIconBitmap->Height() - 1), Drawn);
            }
        }
    } else if (OnPaint) {
        const TLifeFlag::TWatch Alive = LifeWatch();
        {
            const TXcClipScope Clip(FCanvas->Handle(), CaptionRect);
            OnPaint(this, FCanvas.get(), CaptionRect);
        }
        // OnPaint may have freed the styler; nothing of it may be touched after that.
        if (!Alive())
            return;
    }

    ChooseTitleFont(Flags, TextRect);
    FCanvas->Brush()->SetStyle(bsClear);
    TColor TextColor = FFont->Color();
    if (!FActive)
        TextColor = clInactiveCaptionText;
    else if (FOptions.Contains(fsUseDefaultFont) || !FOptions.Contains(fsUseFontColor))
        TextColor = ColorToRGB(clCaptionText) == 0 ? clWhite : clCaptionText;
    FCanvas->Font()->SetColor(TextColor);
    DrawTitle(TextRect);
}

void TXcFormStyler::ChooseTitleFont(uint16_t CaptionFlags, const TRect& TextRect)
{
    if (!FOptions.Contains(fsUseDefaultFont)) {
        FCanvas->SetFont(FFont.get());
        return;
    }
    FCanvas->Font()->SetStyle(TFontStyles{fsBold});
    if (XcSystemService().NewStyleControls()) {
        NONCLIENTMETRICSA Metrics{};
        Metrics.cbSize = sizeof(Metrics);
        // When the metrics cannot be read, the canvas keeps the bold font it already has.
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0))
            TakeStylerFont(FCanvas->Font(),
                           (CaptionFlags & cfToolWindow) ? Metrics.lfSmCaptionFont : Metrics.lfCaptionFont);
        return;
    }
    // Without new-style controls, the stock system font is sized to the height of the text
    // rectangle.
    FCanvas->Font()->SetHandle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    FCanvas->Font()->SetHeight(TextRect.Height());
}

void TXcFormStyler::DrawTitle(const TRect& TextRect)
{
    // On this path the title is drawn only by OnCaptionPaint; with no handler, no title is drawn.
    if (FOptions.Contains(fsDrawCaptionEvent) || FPaintMode == pcOwnerDraw) {
        if (OnCaptionPaint) {
            TXcClipScope Clip(FCanvas->Handle(), TextRect);
            OnCaptionPaint(this, FCanvas.get(), TextRect);
        }
        return;
    }
    // When inactive, the caption shown and no inactive gradient, the gradient was skipped and the
    // system's own title stays; a hidden caption still needs the title drawn here.
    if (!FActive && !CaptionHidden() && !FOptions.Contains(fsInactiveGradient))
        return;
    const uint32_t Format = DrawTextAlignment(FAlignment, false) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (FOptions.Contains(fsUseDefaultFont)) {
        // A copy, so TextRect is left as the caller passed it.
        TRect R = TextRect;
        FCanvas->DrawText(FCaptionText, R, Format);
        return;
    }
    Draw3DText(FCanvas.get(), FCaptionText, FFont3D.get(), TextRect, Format, gtEnabled | gtClipText, nullptr);
}
