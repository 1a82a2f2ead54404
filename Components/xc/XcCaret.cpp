#include "Components/xc/XcCaret.h"

#include <algorithm>

#include "Components/xc/XcDrawing.h"
#include "platform/Graphics.h"
#include "platform/ServiceSlot.h"
#include "platform/ui/Controls.h"

namespace {
TServiceSlot<TXcCaretService> CaretServiceSlot;

// The thread has one caret, made by whichever caret object made a shape last; nullptr
// once it is destroyed. Another caret object leaves it alone, and its blink time.
const TXcCaret* LiveCaret = nullptr;

// The system's own blink time, also while the live caret blinks at a rate of its own.
unsigned SystemBlinkTime()
{
    return LiveCaret ? LiveCaret->SystemBlinkRate() : XcCaretService().GetCaretBlinkTime();
}

uint16_t AsBlinkRate(unsigned Milliseconds)
{
    return static_cast<uint16_t>(std::min(Milliseconds, 0xFFFFu));
}
}  // namespace

void TXcCaretService::CreateCaret(HWND Window, HBITMAP Bitmap, int Width, int Height)
{
    ::CreateCaret(Window, Bitmap, Width, Height);
}

void TXcCaretService::ShowCaret(HWND Window)
{
    ::ShowCaret(Window);
}

void TXcCaretService::HideCaret(HWND Window)
{
    ::HideCaret(Window);
}

void TXcCaretService::DestroyCaret()
{
    ::DestroyCaret();
}

void TXcCaretService::SetCaretBlinkTime(unsigned Milliseconds)
{
    ::SetCaretBlinkTime(Milliseconds);
}

unsigned TXcCaretService::GetCaretBlinkTime()
{
    return ::GetCaretBlinkTime();
}

TXcCaretService& XcCaretService()
{
    return CaretServiceSlot.Get();
}

void SetXcCaretService(TXcCaretService* Service)
{
    CaretServiceSlot.Set(Service);
}

TXcCaret::TXcCaret(TWinControl* AOwner)
    : FOwner(AOwner),
      FBitmap(New<TBitmap>()),
      FSystemBlinkRate(SystemBlinkTime()),
      FBlinkRate(AsBlinkRate(FSystemBlinkRate))
{
}

TXcCaret::~TXcCaret()
{
    if (LiveCaret != this)
        return;
    DestroyShape();
    XcCaretService().SetCaretBlinkTime(FSystemBlinkRate);
    LiveCaret = nullptr;
}

void TXcCaret::Assign(TPersistent* Source)
{
    auto* Other = dynamic_cast<TXcCaret*>(Source);
    if (!Other || Other == this)
        return;
    FBlinkRate = Other->FBlinkRate;
    FWidth = Other->FWidth;
    FHeight = Other->FHeight;
    FStyle = Other->FStyle;
}

void TXcCaret::SetBitmap(TBitmap* Value)
{
    if (!FBitmap)
        FBitmap.reset(New<TBitmap>());
    FBitmap->Assign(Value);
}

HBITMAP TXcCaret::MadeBitmapHandle()
{
    // The caret may be drawn from the old picture; it is made again at once, so it stays shown.
    DestroyLiveCaret();
    FMadeBitmap.reset(New<TBitmap>());
    FMadeBitmap->SetSize(FWidth, FHeight);
    TRect Drawn;
    DrawBitmapRect(FMadeBitmap->Canvas(), Rect(0, 0, FWidth, FHeight), FBitmap.get(),
                   FCaretBmpMode == cbTile ? xdTile : xdStretch, clNone, Drawn);
    return FMadeBitmap->Handle();
}

void TXcCaret::CreateShape()
{
    TXcCaretService& Service = XcCaretService();
    HWND Window = FOwner->Handle();
    switch (FStyle) {
    case csDefault: Service.CreateCaret(Window, nullptr, 1, FLineHeight); break;
    case csBlock:
    case csUnderBlock: Service.CreateCaret(Window, nullptr, FWidth, FHeight); break;
    case csUnder:
    case csOver: Service.CreateCaret(Window, nullptr, FWidth, 1); break;
    case csBitmap:
        if (FCaretBmpMode == cbBmpSize)
            Service.CreateCaret(Window, FBitmap->Handle(), 0, 0);
        else
            Service.CreateCaret(Window, MadeBitmapHandle(), 0, 0);
        break;
    }
    Service.SetCaretBlinkTime(BlinkTimeToSet());
    LiveCaret = this;
}

unsigned TXcCaret::BlinkTimeToSet() const
{
    return FBlinkRate == AsBlinkRate(FSystemBlinkRate) ? FSystemBlinkRate : FBlinkRate;
}

void TXcCaret::Show()
{
    if (HasState(FOwner, csDesigning))
        return;
    FShown = true;
    if (!FMade) {
        FMade = true;
        CreateShape();
    }
    XcCaretService().SetCaretBlinkTime(BlinkTimeToSet());
    XcCaretService().ShowCaret(FOwner->Handle());
}

void TXcCaret::Hide()
{
    FShown = false;
    XcCaretService().HideCaret(FOwner->Handle());
    XcCaretService().SetCaretBlinkTime(FSystemBlinkRate);
}

void TXcCaret::DestroyShape()
{
    // A destroyed caret is not shown: a repaint of the edit after the focus left must not
    // show it again, and with it set its blink time for the whole system.
    FShown = false;
    DestroyLiveCaret();
}

void TXcCaret::DestroyLiveCaret()
{
    if (LiveCaret != this || !FOwner->HandleAllocated())
        return;
    LiveCaret = nullptr;
    XcCaretService().SetCaretBlinkTime(FSystemBlinkRate);
    XcCaretService().DestroyCaret();
}
