/*
 * Drives many timer items from one platform timer owned by the pool. RestartMainTimer creates a
 * utility window and sets a WM_TIMER at MinInterval. WndProc passes each tick to Tick, which fires
 * every enabled item whose Ticks divides the pool's tick counter. Items add themselves to the
 * pool's FItems when built and remove themselves when destroyed, so freeing an item is how the
 * pool drops it. FBusy keeps ticks from nesting, and FUpdating keeps them out while an item is
 * removed.
 */
#include "Components/xc/XcTimerPool.h"

#include <algorithm>

#include "platform/UtilWindow.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr UINT_PTR PoolTimerId = 1;

}  // namespace

TXcTimerItem::TXcTimerItem(TXcTimerPool* Pool, uint16_t Ident) : FPool(Pool), FIdent(Ident)
{
    if (!FPool)
        throw EInvalidOperation(ClassName() + ": Invalid Owner or List");
    // FInterval still holds its default of 1000 here, so Ticks starts at 1000 / MinInterval and at
    // least 1, e.g. 4 for MinInterval 250; AddTimer then sets the real interval.
    FTicks = std::max(FInterval / FPool->MinInterval(), 1);
    FPool->FItems.push_back(this);
}

TXcTimerItem::~TXcTimerItem()
{
    FEnabled = false;
    OnTimer = nullptr;
    // The order of the other items is kept, so the indexes after this one shift down by one.
    std::erase(FPool->FItems, this);
}

void TXcTimerItem::SetItemEnabled(bool Value)
{
    // Example: with CallCount 0 every enable request does nothing, while disabling an enabled item
    // goes through.
    if (Value == FEnabled || (Value && FCallCount == 0))
        return;
    FEnabled = Value;
    FCounter = 0;
}

void TXcTimerItem::SetItemInterval(uint16_t Value)
{
    const uint16_t Minimum = FPool->MinInterval();
    if (Value == 0)
        Value = Minimum;
    // Example: with MinInterval 100, a value of 250 is ignored and 300 gives Ticks 3.
    if (Value == FInterval || Value % Minimum != 0)
        return;
    FTicks = Value / Minimum;
    FInterval = Value;
    FCounter = 0;
}

void TXcTimerItem::Fire()
{
    if (!FEnabled)
        return;
    // The counter wraps to 0 at INT32_MAX. With CallCount -1 the equality never holds, so the item
    // keeps running.
    FCounter = FCounter == INT32_MAX ? 0 : FCounter + 1;
    if (FCounter == FCallCount)
        FEnabled = false;
    // The handler may free this item (a timer that stops itself): it runs from a copy,
    // and nothing of the item is touched after it.
    const TNotifyEvent Handler = OnTimer;
    // When TryFire reports no item handler, a copy of the pool's OnTimer receives the identifier
    // and the count.
    if (!TryFire(Handler, FPool)) {
        const TXcTimerPoolEvent PoolHandler = FPool->OnTimer;
        ::Fire(PoolHandler, FPool, FIdent, FCounter);
    }
}

TXcTimerPool::TXcTimerPool(TComponent* AOwner, TXcTimerInterval AMinInterval)
    : TXcCustomComponent(AOwner), FMinInterval(std::max<TXcTimerInterval>(AMinInterval, 1))
{
}

TXcTimerPool::~TXcTimerPool()
{
    RemoveAllTimers();
    if (FHandle)
        DeallocateHWnd(FHandle);
}

void TXcTimerPool::SetMinInterval(TXcTimerInterval Value)
{
    // At run time the change is refused, since existing items computed their Ticks from the old
    // minimum.
    if (Value > 0 && (HasState(this, csLoading) || HasState(this, csDesigning)))
        FMinInterval = Value;
}

int TXcTimerPool::AddTimer(uint16_t Ident, uint16_t Interval, TNotifyEvent Handler)
{
    int Existing = IndexOfIdent(Ident);
    // The error message carries the index of the item that already has this identifier.
    if (Existing >= 0)
        throw EListError("List index out of bounds (" + IntToStr(Existing) + ")");
    if (Interval < FMinInterval || Interval % FMinInterval != 0)
        throw Exception("Interval not compatible with MinInterval property!");
    TXcTimerItem* Item = New<TXcTimerItem>(this, Ident);
    Item->SetItemInterval(Interval);
    Item->OnTimer = std::move(Handler);
    try {
        // The timer restarts only after the item is set up, so ActiveTimerCount counts it.
        RestartMainTimer(true);
    } catch (...) {
        // A timer the platform refused leaves no item behind: its identifier stays free
        // for the next try instead of being taken by an item that never runs.
        Item->Free();
        throw;
    }
    // New items are appended, so their index is the last one.
    return ItemCount() - 1;
}

void TXcTimerPool::RemoveTimer(uint16_t Ident)
{
    TXcTimerItem* Item = FindItem(Ident);
    if (!Item)
        return;
    // While FUpdating is set, a WM_TIMER that arrives during the removal is dropped and the list
    // being changed is not walked.
    FUpdating = true;
    Item->SetItemEnabled(false);
    Item->OnTimer = nullptr;
    Item->Free();
    FUpdating = false;
    // The platform timer stops only when no item is left; a pool whose items are all disabled
    // keeps its timer.
    if (FItems.empty())
        RestartMainTimer(false);
}

void TXcTimerPool::RemoveAllTimers()
{
    // The platform timer stops first. Freeing from the back avoids shifting elements, and each
    // destructor removes its own pointer.
    RestartMainTimer(false);
    while (!FItems.empty())
        FItems.back()->Free();
}

TXcTimerItem* TXcTimerPool::FindItem(uint16_t Ident) const
{
    int Index = IndexOfIdent(Ident);
    return Index < 0 ? nullptr : FItems[static_cast<size_t>(Index)];
}

int TXcTimerPool::IndexOfIdent(uint16_t Ident) const
{
    auto Found = std::find_if(FItems.begin(), FItems.end(), [Ident](TXcTimerItem* I) { return I->Ident() == Ident; });
    return Found == FItems.end() ? -1 : static_cast<int>(Found - FItems.begin());
}

int TXcTimerPool::ActiveTimerCount() const
{
    return static_cast<int>(std::count_if(FItems.begin(), FItems.end(), [](TXcTimerItem* I) { return I->Enabled(); }));
}

void TXcTimerPool::RestartMainTimer(bool Activate)
{
    if (HasState(this, csDesigning))
        return;
    // The window is made on the first activation and kept until the pool is destroyed.
    if (Activate && !FHandle)
        FHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    FActive = false;
    if (FHandle)
        KillTimer(FHandle, PoolTimerId);
    // Without an enabled item the timer stays killed and Active stays false.
    if (!Activate || ActiveTimerCount() == 0)
        return;
    if (!SetTimer(FHandle, PoolTimerId, FMinInterval, nullptr))
        throw EOutOfResources("Not enough timers available");
    // Starting at 1 means the first tick fires only items with Ticks 1, where 0 would fire every
    // item.
    FTickCounter = 1;
    FActive = true;
}

void TXcTimerPool::WndProc(TMessage& Message)
{
    if (Message.Msg != WM_TIMER) {
        DefaultUtilWindowProc(FHandle, Message);
        return;
    }
    // A WM_TIMER that arrives while Tick runs or while an item is being removed is dropped, not
    // queued.
    if (FBusy || FUpdating)
        return;
    FBusy = true;
    Tick();
    FBusy = false;
}

void TXcTimerPool::Tick()
{
    // A handler may add or remove items: the count is read anew for each one. A handler
    // that raises goes to the application's handler, and the other items still fire.
    for (size_t I = 0; I < FItems.size(); ++I) {
        TXcTimerItem* Item = FItems[I];
        // Example: an item with Ticks 4 fires on pool ticks 4, 8, 12 and so on.
        if (Item->Enabled() && FTickCounter % Item->Ticks() == 0)
            CallGuarded([Item] { Item->Fire(); }, this);
    }
    FTickCounter = FTickCounter == INT32_MAX ? 0 : FTickCounter + 1;
}
