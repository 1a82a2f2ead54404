// TTimer: OnTimer every Interval milliseconds while enabled, from the message loop of the
// thread that created it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Events.h"

class TTimer : public TComponent {
    TARN_CLASS(TTimer, TComponent)
public:
    // Enabled, with an interval of 1000 ms. Raises EOutOfResources "Not enough timers
    // available" when the platform has no timer left.
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // 0 stops the timer until another interval is set.
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);

    // Sender = the timer. The handler may free the timer.
    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);

    HWND FWindowHandle = nullptr;
    bool FEnabled = true;
    uint32_t FInterval = 1000;
};
