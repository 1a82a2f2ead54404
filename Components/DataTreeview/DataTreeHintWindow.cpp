/*
 * Sizes, draws and animates a data tree's hint. CalcHintRect copies the tree's TDTHintData,
 * settles alignment, font and text, and returns the size. ActivateHint then keeps the window on
 * the desktop, copies the screen behind it into the background buffer, and lets BuildContent draw
 * the hint into the draw buffer. A fade or slide advances on WM_TIMER ticks through AnimationTick,
 * which composes each step from those two buffers by elapsed time; Paint shows the draw buffer
 * only while no animation runs. Hiding the window, a new tree or the tree's removal releases the
 * hint data.
 */
#include "Components/DataTreeview/DataTreeHintWindow.h"

#include <algorithm>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataStringTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/core/Clock.h"
#include "platform/core/CounterGuard.h"
#include "platform/core/Numbers.h"
#include "platform/ui/DCLayout.h"
#include "platform/ui/Forms.h"

namespace dtv {
// Starts true; the constructor clears it and the destructor sets it again.
bool HintAnimationStop = true;
}

namespace {

TBitmap* MakeBuffer()
{
    TBitmap* Buffer = New<TBitmap>();
    Buffer->SetPixelFormat(pf32bit);
    return Buffer;
}

// Measures or draws Text with the canvas's font and colour.
void DrawCanvasText(TCanvas* Canvas, const std::wstring& Text, TRect& R, UINT Format)
{
    // The font is selected into the device context only for this call, and the old object is put
    // back afterwards. The rectangle is copied back so that the size DT_CALCRECT measures reaches
    // the caller.
    HDC DC = Canvas->Handle();
    HGDIOBJ Old = SelectObject(DC, Canvas->Font()->Handle());
    SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Canvas->Font()->Color())));
    SetBkMode(DC, TRANSPARENT);
    RECT Area{R.Left, R.Top, R.Right, R.Bottom};
    DrawTextW(DC, Text.c_str(), static_cast<int>(Text.size()), &Area, Format);
    SelectObject(DC, Old);
    R = TRect{Area.left, Area.top, Area.right, Area.bottom};
}

}

TDataTreeHintWindow::TDataTreeHintWindow(TComponent* AOwner) : THintWindow(AOwner)
{
    // The three buffers live as long as the window and are resized for each hint in ActivateHint.
    FBackgroundBuffer.reset(MakeBuffer());
    FDrawBuffer.reset(MakeBuffer());
    FTargetBuffer.reset(MakeBuffer());
    SetDoubleBuffered(false);
    dtv::HintAnimationStop = false;
}

TDataTreeHintWindow::~TDataTreeHintWindow()
{
    ReleaseHintData();
    dtv::HintAnimationStop = true;
}

void TDataTreeHintWindow::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // Only WS_POPUP is kept and the client edge is removed, so no frame surrounds what
    // BuildContent draws.
    Params.Style = WS_POPUP;
    Params.ExStyle &= ~static_cast<uint32_t>(WS_EX_CLIENTEDGE);
}

// --- hint data ---

void TDataTreeHintWindow::TakeHintData(const TDTHintData& Data)
{
    // Only a change of tree moves the free notification, so Notification hears of the current
    // tree's removal. The same tree only has its data copied again.
    if (FHintData.Tree != Data.Tree) {
        // The other tree's hint is gone with this one.
        if (FHintData.Tree)
            FHintData.Tree->ClearLastHintRect();
        ReleaseHintData();
        if (Data.Tree)
            Data.Tree->FreeNotification(this);
    }
    FHintData = Data;
}

void TDataTreeHintWindow::ReleaseHintData()
{
    // The animation stops first, so no later timer tick draws for data that is gone.
    StopAnimation();
    if (FHintData.Tree)
        FHintData.Tree->RemoveFreeNotification(this);
    FHintData = TDTHintData{};
    FTextReplaced = false;
}

void TDataTreeHintWindow::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent != FHintData.Tree || !AComponent)
        return;
    // The tree is already half gone: only forget it, ask it nothing.
    StopAnimation();
    FHintData = TDTHintData{};
    // Hiding sends WM_SHOWWINDOW; because the data is already empty, WMShowWindow asks no tree
    // anything.
    if (HandleAllocated())
        ShowWindow(Handle(), SW_HIDE);
}

bool TDataTreeHintWindow::IsTooltip() const
{
    return FHintData.Tree && FHintData.Node && FHintData.Tree->HintMode() == hmTooltip;
}

// --- size ---

void TDataTreeHintWindow::SelectHintFont(TCanvas* Canvas)
{
    TBaseDataTree* Tree = FHintData.Tree;
    if (IsTooltip()) {
        // A string tree's paint-text event may change the font and colour, so the tooltip is
        // measured with what the cell is painted with.
        Canvas->SetFont(Tree->Font());
        if (auto* StringTree = dynamic_cast<TCustomDataStringTree*>(Tree))
            StringTree->DoPaintText(FHintData.Node, Canvas, FHintData.Column, ttNormal);
    } else if (Screen) {
        Canvas->SetFont(Screen->HintFont());
    }
}

TRect TDataTreeHintWindow::CalcHintRect(int MaxWidth, const std::string&, void* AData)
{
    // No data means no hint, and ActivateHint then cancels on the empty rectangle.
    if (!AData)
        return TRect{};
    SetBiDiMode(bdLeftToRight);
    TakeHintData(*static_cast<const TDTHintData*>(AData));
    TBaseDataTree* Tree = FHintData.Tree;
    if (!Tree)
        return TRect{};

    TDataTreeColumns* Columns = Tree->Header()->Columns();
    if (FHintData.Column < 0 || !Columns->IsValidColumn(FHintData.Column)) {
        FHintData.BidiMode = Tree->BiDiMode();
        FHintData.Alignment = Tree->Alignment();
    } else {
        FHintData.BidiMode = Columns->Items(FHintData.Column)->BiDiMode();
        FHintData.Alignment = Columns->Items(FHintData.Column)->Alignment();
    }
    // Any right-to-left mode mirrors the alignment, so a left-justified column is drawn
    // right-justified in the hint.
    if (FHintData.BidiMode != bdLeftToRight)
        FHintData.Alignment = MirroredAlignment(FHintData.Alignment);

    SelectHintFont(Canvas());
    FTextHeight = CanvasFontHeight(Canvas());

    FTextReplaced = false;
    // A default hint wins over a tooltip, and a tooltip wins over a node hint. FTextReplaced is
    // reset beforehand because only DoGetNodeTooltip sets it.
    if (!FHintData.DefaultHint.empty())
        FHintData.HintText = FHintData.DefaultHint;
    else if (IsTooltip())
        FHintData.HintText = Tree->DoGetNodeTooltip(FHintData.Node, FHintData.Column, FTextReplaced);
    else if (FHintData.Node)
        FHintData.HintText = Tree->DoGetNodeHint(FHintData.Node, FHintData.Column);
    // An owner-drawn node hint needs no text; any other hint without text gets no window.
    if (FHintData.HintText.empty() && !(FHintData.Node && Is<TCustomDataDrawTree>(Tree)))
        return TRect{};

    // An owner-drawn node hint has the size the tree found for it.
    if (FHintData.Node && Is<TCustomDataDrawTree>(Tree))
        return TRect{0, 0, FHintData.HintRect.Width(), FHintData.HintRect.Height()};
    if (IsTooltip())
        return CalcTooltipRect();
    return CalcPlainRect(MaxWidth);
}

TRect TDataTreeHintWindow::CalcTooltipRect()
{
    TBaseDataTree* Tree = FHintData.Tree;
    PDataNode Node = FHintData.Node;
    TRect R;
    int Shift = 0;
    // A multiline node is measured with word breaks at the cell's width. When the node's height
    // plus 2 already holds the measured height and the cell lies inside the client area, all of
    // the text shows and no tooltip is needed.
    if (Node->States.Contains(nsMultiline)) {
        R = Tree->GetDisplayRect(Node, FHintData.Column, false, true);
        TRect Measured{R.Left, R.Top, R.Right, R.Top};
        DrawCanvasText(Canvas(), FHintData.HintText, Measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        R.Bottom = R.Top + Measured.Height();
        ++R.Right;
        const TRect Client = Tree->ClientRect();
        const bool Inside = R.Left >= Client.Left && R.Top >= Client.Top && R.Right <= Client.Right &&
                            R.Bottom <= Client.Bottom;
        if (static_cast<int>(Tree->NodeHeight(Node)) + 2 >= R.Height() && Inside)
            return TRect{};
    } else {
        R = Tree->GetDisplayRect(Node, FHintData.Column, true, true);
        const int TextRight = R.Right;
        // A text the application supplied is measured on one line, and the width is set to it plus
        // a text margin on each side.
        if (FTextReplaced) {
            TRect Measured{0, 0, 0, 0};
            DrawCanvasText(Canvas(), FHintData.HintText, Measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            R.Right = R.Left + Measured.Width() + 2 * Tree->TextMargin();
        }
        Tree->DoGetHintSize(Node, FHintData.Column, R);
        if (Tree->TreeOptions()->PaintOptions().Contains(toShowHorzGridLines))
            --R.Bottom;
        // The hint is placed at the text's left edge on the screen. A tree laid out right to
        // left shows the text from its right edge there: a tooltip of another width keeps it.
        if (Tree->HandleAllocated() && IsMirroredWindow(Tree->Handle()))
            Shift = TextRight - R.Right;
    }
    // The rectangle grows by a pixel on each side and moves to (-1 + Shift, -1). With no shift,
    // the cell {10, 20, 110, 40} becomes {-1, -1, 101, 21}, so the frame lies one pixel outside
    // the text's place.
    InflateRect(R, 1, 1);
    OffsetRect(R, -1 - R.Left + Shift, -1 - R.Top);
    return R;
}

TRect TDataTreeHintWindow::CalcPlainRect(int MaxWidth)
{
    TRect R{0, 0, MaxWidth, FTextHeight};
    // DT_CALCRECT replaces the size with that of the text. Then 6 pixels of height are added, plus
    // two text margins and 2 pixels of width: text 80 wide with a margin of 4 gives a width of 90.
    DrawCanvasText(Canvas(), FHintData.HintText, R, DT_CALCRECT | DT_NOPREFIX);
    R.Bottom += 6;
    R.Right += 2 * FHintData.Tree->TextMargin() + 2;
    return R;
}

// --- showing ---

void TDataTreeHintWindow::ActivateHint(TRect Rect, const std::string&)
{
    // An empty rectangle, or no tree, releases the data and cancels the toolkit's hint.
    if (Rect.Width() <= 0 || Rect.Height() <= 0 || !FHintData.Tree) {
        ReleaseHintData();
        if (Application)
            Application->CancelHint();
        return;
    }
    StopAnimation();
    {
        // Moving with SWP_HIDEWINDOW sends WM_SHOWWINDOW with WParam 0. While FActivating is set,
        // WMShowWindow ignores that message and keeps the hint data.
        const TFlagGuard Activating(FActivating);
        SetWindowPos(Handle(), nullptr, Rect.Left, Rect.Top, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
        SetBoundsRect(Rect);
        const TRect Desktop = Screen ? Screen->DesktopRect()
                                     : TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        const int W = Rect.Width();
        const int H = Rect.Height();
        // Each edge is pushed back onto the desktop, bottom and right first. With the desktop
        // bottom at 1080, a hint 30 high at top 1070 moves up to 1050.
        if (Rect.Bottom > Desktop.Bottom)
            OffsetRect(Rect, 0, Desktop.Bottom - H - Rect.Top);
        if (Rect.Top < Desktop.Top)
            OffsetRect(Rect, 0, Desktop.Top - Rect.Top);
        if (Rect.Right > Desktop.Right)
            OffsetRect(Rect, Desktop.Right - W - Rect.Left, 0);
        if (Rect.Left < Desktop.Left)
            OffsetRect(Rect, Desktop.Left - Rect.Left, 0);
        SetBoundsRect(Rect);

        for (auto* Buffer : {FBackgroundBuffer.get(), FDrawBuffer.get(), FTargetBuffer.get()})
            Buffer->SetSize(W, H);
        // What the tree still has to paint belongs on the copy of the screen.
        if (FHintData.Tree->HandleAllocated())
            FHintData.Tree->Update();
        HDC ScreenDC = GetDC(nullptr);
        // The window is hidden at this point, so the copy holds what lies behind it, which is the
        // base for fading and sliding.
        BitBlt(FBackgroundBuffer->Canvas()->Handle(), 0, 0, W, H, ScreenDC, Rect.Left, Rect.Top, SRCCOPY);
        ReleaseDC(nullptr, ScreenDC);
        BuildContent();

        SetWindowPos(Handle(), HWND_TOPMOST, Rect.Left, Rect.Top, W, H, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }

    const int Duration = static_cast<int>(FHintData.Tree->AnimationDuration());
    switch (FHintData.Tree->DoGetAnimationType()) {
    case hatFade:
        // Validating drops the paint that showing the window requested, so the animation's first
        // step draws instead.
        ValidateRect(Handle(), nullptr);
        // A fade runs for twice the tree's duration over alpha steps 0 to 255, while a slide
        // reveals one pixel row per step.
        StartAnimation(hatFade, 2 * Duration, 255);
        break;
    case hatSlide:
        ValidateRect(Handle(), nullptr);
        StartAnimation(hatSlide, Duration, Rect.Height());
        break;
    case hatNone:
    case hatSystemDefault:
        // With no animation, the pending paint shows the finished content through Paint.
        Invalidate();
        break;
    }
}

bool TDataTreeHintWindow::IsHintMsg(const MSG& Msg)
{
    if (!inherited::IsHintMsg(Msg) || !HandleAllocated() || !IsWindowVisible(Handle()))
        return false;
    return Msg.message != WM_NCMOUSEMOVE && (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST);
}

// --- painting ---

void TDataTreeHintWindow::BuildContent()
{
    TBaseDataTree* Tree = FHintData.Tree;
    TCanvas* Canvas = FDrawBuffer->Canvas();
    const int W = FDrawBuffer->Width();
    const int H = FDrawBuffer->Height();
    if (W <= 0 || H <= 0 || !Tree)
        return;
    const TRect Whole{0, 0, W, H};
    // A draw tree paints a node's hint entirely by itself.
    if (FHintData.Node) {
        if (auto* DrawTree = dynamic_cast<TCustomDataDrawTree*>(Tree)) {
            DrawTree->DoDrawHint(Canvas, FHintData.Node, Whole, FHintData.Column);
            return;
        }
    }

    int TextTop = 2;
    const bool Multiline = FHintData.Node && FHintData.Node->States.Contains(nsMultiline);
    if (IsTooltip()) {
        TRect TextRect;
        std::wstring CellText;
        Tree->GetTextInfo(FHintData.Node, FHintData.Column, Canvas->Font(), TextRect, CellText);
        // A single-line tooltip is centred vertically on the cell text's place: TextRect top 2 and
        // bottom 18 in a hint 20 high give (2 + 20 - 18) / 2 = 2.
        TextTop = Multiline ? 1 : (TextRect.Top + H - TextRect.Bottom) / 2;
    } else if (Screen) {
        Canvas->SetFont(Screen->HintFont());
    }

    Canvas->Font()->SetColor(clInfoText);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Brush()->SetColor(clInfoBk);
    Canvas->Brush()->SetStyle(bsSolid);
    // The black pen frames and the info brush fills the whole buffer before the text is drawn on
    // it.
    Canvas->Rectangle(Whole);

    TRect Area = Whole;
    // The text keeps the tree's text margin plus one pixel from each side, and one pixel from the
    // top and bottom.
    InflateRect(Area, -(Tree->TextMargin() + 1), -1);
    UINT Format = DT_TOP | DT_LEFT | DT_NOPREFIX;
    if (FHintData.BidiMode != bdLeftToRight) {
        Format = DT_RIGHT | DT_RTLREADING | DT_NOPREFIX;
        ++Area.Right;
    }
    if (Multiline)
        Format |= DT_WORDBREAK;
    Area.Top = TextTop;
    DrawCanvasText(Canvas, FHintData.HintText, Area, Format);
}

void TDataTreeHintWindow::CopyToWindow(TBitmap* Source)
{
    if (!HandleAllocated())
        return;
    HDC DC = GetDC(Handle());
    BitBlt(DC, 0, 0, Source->Width(), Source->Height(), Source->Canvas()->Handle(), 0, 0, SRCCOPY);
    ReleaseDC(Handle(), DC);
}

void TDataTreeHintWindow::FadeStep(int Step)
{
    const int W = FDrawBuffer->Width();
    const int H = FDrawBuffer->Height();
    HDC Target = FTargetBuffer->Canvas()->Handle();
    // Each fade step starts again from the background and blends the content over it with a single
    // constant alpha. MulDiv scales the step to 0..256, so step 128 becomes 129.
    BitBlt(Target, 0, 0, W, H, FBackgroundBuffer->Canvas()->Handle(), 0, 0, SRCCOPY);
    AlphaBlendRect(FDrawBuffer->Canvas()->Handle(), Target, TRect{0, 0, W, H}, TPoint{0, 0}, tbmConstantAlpha,
                   MulDiv(Step, 256, 255), 0);
    CopyToWindow(FTargetBuffer.get());
}

void TDataTreeHintWindow::SlideStep(int Rows)
{
    if (!HandleAllocated())
        return;
    const int W = FDrawBuffer->Width();
    const int H = FDrawBuffer->Height();
    Rows = std::clamp(Rows, 0, H);
    HDC DC = GetDC(Handle());
    // The bottom Rows rows of the content appear at the top, with the background below them: with
    // H 20 and Rows 5, content rows 15 to 19 fill window rows 0 to 4.
    BitBlt(DC, 0, 0, W, Rows, FDrawBuffer->Canvas()->Handle(), 0, H - Rows, SRCCOPY);
    BitBlt(DC, 0, Rows, W, H - Rows, FBackgroundBuffer->Canvas()->Handle(), 0, Rows, SRCCOPY);
    ReleaseDC(Handle(), DC);
}

void TDataTreeHintWindow::Paint()
{
    // While an animation runs its next step paints; otherwise the finished hint shows,
    // on the context being painted so that printing the window gets it too.
    if (FAnimation == hatNone)
        BitBlt(Canvas()->Handle(), 0, 0, FDrawBuffer->Width(), FDrawBuffer->Height(), FDrawBuffer->Canvas()->Handle(),
               0, 0, SRCCOPY);
}

// --- animation ---

void TDataTreeHintWindow::StartAnimation(TDTHintAnimationType Kind, int Duration, int Steps)
{
    // With no time or no steps, the finished content is copied straight to the window and no timer
    // starts.
    if (Duration <= 0 || Steps <= 0) {
        CopyToWindow(FDrawBuffer.get());
        return;
    }
    FAnimation = Kind;
    FAnimationStart = Clock().MonotonicMs();
    FAnimationDuration = Duration;
    FAnimationSteps = Steps;
    // Step 0 shows only the background, as a fade with alpha 0 or a slide of no rows, so the
    // window first looks like the screen behind it.
    if (Kind == hatFade)
        FadeStep(0);
    else
        SlideStep(0);
    SetTimer(Handle(), dtv::HintAnimationTimer, dtv::HintAnimationInterval, nullptr);
}

void TDataTreeHintWindow::StopAnimation()
{
    if (FAnimation == hatNone)
        return;
    FAnimation = hatNone;
    if (HandleAllocated())
        KillTimer(Handle(), dtv::HintAnimationTimer);
}

void TDataTreeHintWindow::AnimationTick()
{
    if (FAnimation == hatNone)
        return;
    // The shared stop flag, a hidden or handleless window, or a lost tree ends the animation
    // without drawing more.
    if (dtv::HintAnimationStop || !HandleAllocated() || !IsWindowVisible(Handle()) || !FHintData.Tree) {
        StopAnimation();
        return;
    }
    const uint64_t Elapsed = Clock().MonotonicMs() - FAnimationStart;
    // Once the duration has passed, the finished content is copied, so the last frame is complete
    // whatever the timing of the ticks.
    if (Elapsed >= static_cast<uint64_t>(FAnimationDuration)) {
        StopAnimation();
        CopyToWindow(FDrawBuffer.get());
        return;
    }
    // The step follows elapsed time, not the tick count: a fade of 200 ms over 255 steps is at
    // step 127 after 100 ms.
    const int Step = static_cast<int>(Elapsed * static_cast<uint64_t>(FAnimationSteps) /
                                      static_cast<uint64_t>(FAnimationDuration));
    if (FAnimation == hatFade)
        FadeStep(Step);
    else
        SlideStep(Step);
}

// --- messages ---

void TDataTreeHintWindow::WMShowWindow(TMessage& Message)
{
    inherited::Dispatch(Message);
    // WParam 0 means the window is hiding; the hide caused by ActivateHint is skipped.
    if (Message.WParam != 0 || FActivating)
        return;
    if (FHintData.Tree)
        FHintData.Tree->ClearLastHintRect();
    ReleaseHintData();
    dtv::HintAnimationStop = false;
}

void TDataTreeHintWindow::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_TEXTCHANGED: break;  // the text never resizes this window
    // Reporting the background as erased keeps it from being painted over the buffers' content,
    // and the non-client area gets no painting.
    case WM_ERASEBKGND: Message.Result = 1; break;
    case WM_NCPAINT: Message.Result = 0; break;
    case WM_SHOWWINDOW: WMShowWindow(Message); break;
    case WM_TIMER:
        // Only the animation timer is handled here; other timers go to the base class.
        if (Message.WParam == dtv::HintAnimationTimer)
            AnimationTick();
        else
            inherited::Dispatch(Message);
        break;
    default: inherited::Dispatch(Message);
    }
}
