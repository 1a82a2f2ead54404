// A pool of timers that share one platform timer: the pool ticks every MinInterval
// milliseconds and fires each enabled item whose interval's tick has come.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Components/xc/XcBase.h"
#include "Components/xc/core/XcCustomComponent.h"

class TXcTimerPool;

using TXcTimerPoolEvent = std::function<void(TObject* Sender, uint16_t Ident, int32_t Counter)>;

// One timer of a pool, made and freed by the pool.
class TXcTimerItem : public TObject {
    TARN_CLASS(TXcTimerItem, TObject)
public:
    // Joins the pool's list; raises EInvalidOperation "TXcTimerItem: Invalid Owner or
    // List" without a pool.
    TXcTimerItem(TXcTimerPool* Pool, uint16_t Ident);
    // Leaves the list, disabled and without a handler.
    ~TXcTimerItem() override;

    // After CallCount firings the item disables itself; -1 never, 0 cannot be enabled.
    int32_t CallCount() const { return FCallCount; }
    void SetCallCount(int32_t Value) { FCallCount = Value; }
    int32_t Counter() const { return FCounter; }
    bool Enabled() const { return FEnabled; }
    // Enabling needs a CallCount other than 0; each change restarts the count.
    void SetItemEnabled(bool Value);
    uint16_t Ident() const { return FIdent; }
    uint16_t Interval() const { return FInterval; }
    // A multiple of the pool's minimum interval (0: the minimum); others are ignored.
    void SetItemInterval(uint16_t Value);
    // Pool ticks per firing.
    int32_t Ticks() const { return FTicks; }
    TXcTimerPool* Pool() const { return FPool; }

    // Counts, disables the item at its CallCount, then calls OnTimer (Sender = the pool)
    // or, without one, the pool's OnTimer; nothing while disabled.
    void Fire();

    TNotifyEvent OnTimer;

private:
    TXcTimerPool* FPool;
    int32_t FCallCount = -1;
    int32_t FCounter = 0;
    bool FEnabled = true;
    uint16_t FIdent;
    uint16_t FInterval = 1000;
    int32_t FTicks;
};

class TXcTimerPool : public TXcCustomComponent {
    TARN_CLASS(TXcTimerPool, TXcCustomComponent)
public:
    explicit TXcTimerPool(TComponent* AOwner) : TXcTimerPool(AOwner, 1000) {}
    TXcTimerPool(TComponent* AOwner, TXcTimerInterval AMinInterval);
    ~TXcTimerPool() override;

    TXcTimerInterval MinInterval() const { return FMinInterval; }
    // Takes effect only while the pool is loading or designed.
    void SetMinInterval(TXcTimerInterval Value);

    // Answers the new item's index. An identifier already there raises EListError; an
    // interval below the minimum or not a multiple of it raises Exception "Interval not
    // compatible with MinInterval property!"; a platform timer refused raises as
    // RestartMainTimer does and adds no item.
    int AddTimer(uint16_t Ident, uint16_t Interval, TNotifyEvent Handler);
    void RemoveTimer(uint16_t Ident);
    void RemoveAllTimers();
    TXcTimerItem* FindItem(uint16_t Ident) const;
    int IndexOfIdent(uint16_t Ident) const;
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    TXcTimerItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    int ActiveTimerCount() const;
    bool HasPoolHandler() const { return static_cast<bool>(OnTimer); }
    bool Active() const { return FActive; }
    // The window whose WM_TIMER drives the pool; nil until a timer was added.
    HWND Handle() const { return FHandle; }

    // Stops the platform timer and, with Activate and an enabled item, starts it again at
    // the minimum interval (EOutOfResources "Not enough timers available" when refused).
    void RestartMainTimer(bool Activate);

    TXcTimerPoolEvent OnTimer;

private:
    friend class TXcTimerItem;
    void WndProc(TMessage& Message);
    void Tick();

    std::vector<TXcTimerItem*> FItems;
    TXcTimerInterval FMinInterval;
    HWND FHandle = nullptr;
    bool FActive = false;
    int32_t FTickCounter = 0;
    bool FBusy = false;
    bool FUpdating = false;
};
