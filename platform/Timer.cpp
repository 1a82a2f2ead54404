#include "platform/Timer.h"

#include "platform/UtilWindow.h"

namespace {
const UINT_PTR TimerId = 1;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
    FWindowHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    try {
        UpdateTimer();
    } catch (...) {
        DeallocateHWnd(FWindowHandle);
        throw;
    }
}

TTimer::~TTimer()
{
    KillTimer(FWindowHandle, TimerId);
    DeallocateHWnd(FWindowHandle);
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::Timer()
{
    Fire(OnTimer, this);
}

// The platform timer runs whenever the timer is enabled with an interval, handler or
// not: the handler is a plain member that can be assigned at any time.
void TTimer::UpdateTimer()
{
    KillTimer(FWindowHandle, TimerId);
    if (FEnabled && FInterval != 0 && SetTimer(FWindowHandle, TimerId, FInterval, nullptr) == 0)
        throw EOutOfResources("Not enough timers available");
}

void TTimer::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_TIMER) {
        DefaultUtilWindowProc(FWindowHandle, Message);
        return;
    }
    CallGuarded([this] { Timer(); }, this);
}
