/*
 * Tests the timer pool. A pool's platform timer ticks at a minimum interval and fires each item
 * every so many ticks, with intervals rounded up to a multiple of that minimum. TXcTimer objects
 * take numbered slots in the library application's shared pool. The tests cover slot numbering and
 * reuse, call counts, handlers that throw or free their own timer, and failures that must leave no
 * slot or item taken. The fixture supplies Pool() and Ticks().
 */
#include "Components/xc/XcTimerPool.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcClass.h"
#include "platform/Application.h"
#include "tests/Components/xc/XcApplicationFixture.h"

namespace {

class XcTimerPoolTest : public XcApplicationFixture {};

// The addresses of the handler closures' probes that are alive: a handler tells whether it
// still runs inside a live closure without reading what it captured.
std::set<const void*>& LiveProbes()
{
    static std::set<const void*> Live;
    return Live;
}

// Every construction, copies included, registers the new object's address and destruction removes
// it, so an entry in the set means that very copy still exists; assignment keeps the address and
// so keeps the entry.
struct TLifeProbe {
    TLifeProbe() { LiveProbes().insert(this); }
    TLifeProbe(const TLifeProbe&) { LiveProbes().insert(this); }
    TLifeProbe& operator=(const TLifeProbe&) = default;
    ~TLifeProbe() { LiveProbes().erase(this); }
};

// Returns the message of an Exception thrown by Run; exceptions of other types pass through.
std::string MessageOf(const std::function<void()>& Run)
{
    try {
        Run();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "no exception";
}

TEST_F(XcTimerPoolTest, PoolTimersRunOnMultiplesOfTheMinimumInterval)
{
    int Fired100 = 0, Fired120 = 0;
    TXcTimer* Timer100Of = nullptr;
    auto Count100 = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Timer100Of);
        ++Fired100;
    };
    auto Count120 = [&](TObject*) { ++Fired120; };
    TXcTimer Timer100(100, Count100, true, true);
    Timer100Of = &Timer100;
    TXcTimer Timer120(120, Count120, true, true);
    EXPECT_TRUE(Pool()->Active());
    // With 100 ms taking 2 ticks the minimum is 50 ms, so 120 rounds up to 150, every 3rd tick.
    // Six ticks fire the first timer three times and the second twice.
    EXPECT_EQ(xc::LibraryApplication->FindTimerItem(Timer100.PoolIdent())->Ticks(), 2);
    EXPECT_EQ(xc::LibraryApplication->FindTimerItem(Timer120.PoolIdent())->Interval(), 150);
    Ticks(6);
    EXPECT_EQ(Fired100, 3);
    EXPECT_EQ(Fired120, 2);

    // Only the disabled timer stops; the 150 ms one fires twice more in the next six ticks.
    Timer100.SetEnabled(false);
    Ticks(6);
    EXPECT_EQ(Fired100, 3);
    EXPECT_EQ(Fired120, 4);
}

TEST_F(XcTimerPoolTest, ANewIntervalOfATimerRunsRoundedUp)
{
    int Fired = 0;
    auto Count = [&](TObject*) { ++Fired; };
    TXcTimer Timer(100, Count, true, true);
    // The timer keeps reporting the 120 asked for, while its pool item runs at 150, every 3rd
    // tick.
    Timer.SetInterval(120);
    EXPECT_EQ(Timer.Interval(), 120);
    TXcTimerItem* Item = xc::LibraryApplication->FindTimerItem(Timer.PoolIdent());
    EXPECT_EQ(Item->Interval(), 150);
    EXPECT_EQ(Item->Ticks(), 3);
    Ticks(6);
    EXPECT_EQ(Fired, 2);
}

TEST_F(XcTimerPoolTest, ItemsIgnoreIntervalsThatAreNoMultipleAndTakeZeroAsTheMinimum)
{
    TXcTimerPool Pool(nullptr, 50);
    Pool.AddTimer(7, 100, nullptr);
    TXcTimerItem* Item = Pool.FindItem(7);
    // On an item, an interval that is no multiple of 50 is ignored, while 0 takes the minimum
    // itself, 1 tick.
    Item->SetItemInterval(120);
    EXPECT_EQ(Item->Interval(), 100);
    EXPECT_EQ(Item->Ticks(), 2);
    Item->SetItemInterval(0);
    EXPECT_EQ(Item->Interval(), 50);
    EXPECT_EQ(Item->Ticks(), 1);
}

TEST_F(XcTimerPoolTest, AnItemWithACallCountFiresThatOftenThenDisablesItself)
{
    std::vector<std::pair<uint16_t, int32_t>> Calls;
    TXcTimerPool Pool(nullptr, 50);
    Pool.OnTimer = [&](TObject* Sender, uint16_t Ident, int32_t Counter) {
        EXPECT_EQ(Sender, &Pool);
        Calls.emplace_back(Ident, Counter);
    };
    Pool.AddTimer(9, 50, nullptr);
    TXcTimerItem* Item = Pool.FindItem(9);
    // Five WM_TIMER messages sent straight to the pool window give exactly three calls, with the
    // counter running 1 to 3. After that the item disables itself and no longer counts as active.
    Item->SetCallCount(3);
    for (int I = 0; I < 5; ++I)
        SendMessageA(Pool.Handle(), WM_TIMER, 1, 0);
    EXPECT_EQ(Calls, (std::vector<std::pair<uint16_t, int32_t>>{{9, 1}, {9, 2}, {9, 3}}));
    EXPECT_FALSE(Item->Enabled());
    EXPECT_EQ(Pool.ActiveTimerCount(), 0);

    // A call count of 0 then keeps the item from being enabled again.
    Item->SetCallCount(0);
    Item->SetItemEnabled(true);
    EXPECT_FALSE(Item->Enabled());
}

TEST_F(XcTimerPoolTest, ARaisingHandlerGoesToTheApplicationAndTheOtherTimersKeepFiring)
{
    std::vector<std::string> Reported;
    // Each tick's exception reaches the application's OnException; the handler is cleared after
    // the ticks, so nothing later calls a closure over this test's locals.
    Application->OnException = [&](TObject*, const std::exception& E) { Reported.push_back(E.what()); };
    int Fired = 0;
    auto Raise = [](TObject*) { throw Exception("handler failed"); };
    auto Count = [&](TObject*) { ++Fired; };
    TXcTimer Raising(50, Raise, true, true);
    TXcTimer Counting(50, Count, true, true);
    Ticks(3);
    Application->OnException = nullptr;
    EXPECT_EQ(Reported, std::vector<std::string>(3, "handler failed"));
    EXPECT_EQ(Fired, 3);
}

TEST_F(XcTimerPoolTest, ATimerFreedByItsOwnHandlerKeepsTheHandlerAliveWhileItRuns)
{
    // Statics, so that the handlers read nothing of their closures but the probe's address.
    static int Fired;
    static bool RanInALiveClosure;
    static TXcTimer* Timer;
    static TXcTimerPool* OwnPool;
    TXcTimerPool Local(nullptr, 50);
    OwnPool = &Local;
    const struct {
        const char* Name;
        std::function<void()> Start;
        TXcTimerPool* Pool;
    } Cases[] = {
        {"a timer on the library's pool",
         [] {
             Timer = new TXcTimer(
                 50,
                 [Probe = TLifeProbe()](TObject*) {
                     ++Fired;
                     delete Timer;
                     RanInALiveClosure = LiveProbes().count(&Probe) != 0;
                 },
                 true, true);
         },
         Pool()},
        {"an item that removes itself",
         [] {
             OwnPool->AddTimer(4, 50, [Probe = TLifeProbe()](TObject* Sender) {
                 ++Fired;
                 static_cast<TXcTimerPool*>(Sender)->RemoveTimer(4);
                 RanInALiveClosure = LiveProbes().count(&Probe) != 0;
             });
         },
         &Local},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Fired = 0;
        RanInALiveClosure = false;
        Case.Start();
        // The second tick shows the freed timer is gone: it does not fire again, and the emptied
        // pool stops.
        SendMessageA(Case.Pool->Handle(), WM_TIMER, 1, 0);
        SendMessageA(Case.Pool->Handle(), WM_TIMER, 1, 0);
        EXPECT_EQ(Fired, 1);
        EXPECT_TRUE(RanInALiveClosure);
        EXPECT_EQ(Case.Pool->ItemCount(), 0);
        EXPECT_FALSE(Case.Pool->Active());
    }
    EXPECT_TRUE(LiveProbes().empty());
}

TEST_F(XcTimerPoolTest, The251stPoolTimerRaisesAndLeavesNoSlotTaken)
{
    std::vector<std::unique_ptr<TXcTimer>> Timers;
    // Filling every slot puts the last timer at XcGlobalTimerBase + XcGlobalTimerSlots, so idents
    // start at Base + 1. One more TXcTimer then throws EOutOfResources, while AddGlobalTimer
    // reports the full pool by returning 0.
    for (int I = 0; I < XcGlobalTimerSlots; ++I)
        Timers.push_back(std::make_unique<TXcTimer>(50, nullptr, true, true));
    EXPECT_EQ(Timers.back()->PoolIdent(), XcGlobalTimerBase + XcGlobalTimerSlots);
    EXPECT_EQ(MessageOf([] { TXcTimer Extra(50, nullptr, true, true); }), "Not enough timers available");
    EXPECT_THROW(TXcTimer(50, nullptr, true, true), EOutOfResources);
    EXPECT_EQ(xc::LibraryApplication->AddGlobalTimer(50, nullptr), 0);
    // Freeing the 5th timer frees ident Base + 5, which the next timer takes.
    Timers.erase(Timers.begin() + 4);
    TXcTimer Again(50, nullptr, true, true);
    EXPECT_EQ(Again.PoolIdent(), XcGlobalTimerBase + 5);
}

TEST_F(XcTimerPoolTest, AddTimerErrorsPassThroughAndLeaveTheSlotFree)
{
    // 120 is refused as no multiple of the minimum, and 20 is refused too; neither failed add
    // keeps a slot, so the next add gets Base + 1.
    EXPECT_EQ(MessageOf([] { xc::LibraryApplication->AddGlobalTimer(120, nullptr); }),
              "Interval not compatible with MinInterval property!");
    EXPECT_THROW(xc::LibraryApplication->AddGlobalTimer(20, nullptr), Exception);
    const uint16_t Ident = xc::LibraryApplication->AddGlobalTimer(100, nullptr);
    EXPECT_EQ(Ident, XcGlobalTimerBase + 1);
    // Adding an ident that is already in the pool throws EListError.
    EXPECT_THROW(Pool()->AddTimer(Ident, 100, nullptr), EListError);
    xc::LibraryApplication->RemoveGlobalTimer(Ident);
    EXPECT_EQ(Pool()->ItemCount(), 0);
    EXPECT_FALSE(Pool()->Active());
}

TEST_F(XcTimerPoolTest, ATimerThePlatformRefusesLeavesNoItemAndTheNextTryIsRefusedTheSameWay)
{
    TXcTimer First(50, nullptr, true, true);
    // Without its window the pool's platform timer cannot be set.
    ASSERT_TRUE(DestroyWindow(Pool()->Handle()));
    for (int Try = 0; Try < 2; ++Try) {
        SCOPED_TRACE(Try);
        EXPECT_EQ(MessageOf([] { TXcTimer Refused(50, nullptr, true, true); }), "Not enough timers available");
        // The refused timer leaves no item under its ident Base + 2, only First's, and a second
        // try fails the same way.
        EXPECT_EQ(Pool()->ItemCount(), 1);
        EXPECT_EQ(Pool()->FindItem(XcGlobalTimerBase + 2), nullptr);
    }
}

TEST_F(XcTimerPoolTest, TheSlotsOfAFreedApplicationsTimersAreFreeAgain)
{
    std::unique_ptr<TXcApplication, TObjectDeleter> Other(New<TXcApplication>(nullptr));
    // Slots are numbered across applications: the other application's two timers take Base + 1 and
    // Base + 2, and the library's takes Base + 3. Freeing the other application frees its slots,
    // and rebuilding the library units frees all of them, so Base + 1 is handed out again both
    // times.
    EXPECT_EQ(Other->AddGlobalTimer(50, nullptr), XcGlobalTimerBase + 1);
    EXPECT_EQ(Other->AddGlobalTimer(50, nullptr), XcGlobalTimerBase + 2);
    EXPECT_EQ(xc::LibraryApplication->AddGlobalTimer(50, nullptr), XcGlobalTimerBase + 3);
    Other.reset();
    EXPECT_EQ(xc::LibraryApplication->AddGlobalTimer(50, nullptr), XcGlobalTimerBase + 1);
    FinalizeXcUnits();
    InitializeXcUnits();
    EXPECT_EQ(xc::LibraryApplication->AddGlobalTimer(50, nullptr), XcGlobalTimerBase + 1);
}

TEST_F(XcTimerPoolTest, TheMinimumIntervalChangesOnlyWhileLoading)
{
    TXcTimerPool Pool(nullptr);
    // The default is 1000; SetMinInterval has an effect only between BeginLoading and Loaded.
    EXPECT_EQ(Pool.MinInterval(), 1000);
    Pool.SetMinInterval(100);
    EXPECT_EQ(Pool.MinInterval(), 1000);
    Pool.BeginLoading();
    Pool.SetMinInterval(100);
    Pool.Loaded();
    EXPECT_EQ(Pool.MinInterval(), 100);
}

TEST_F(XcTimerPoolTest, RemovingItemsStopsThePoolWhenTheLastGoes)
{
    TXcTimerPool Pool(nullptr, 50);
    // Removing an item shifts the index of those after it, and the pool stays active until the
    // last item goes.
    Pool.AddTimer(1, 50, nullptr);
    Pool.AddTimer(2, 100, nullptr);
    EXPECT_EQ(Pool.IndexOfIdent(2), 1);
    EXPECT_TRUE(Pool.Active());
    Pool.RemoveTimer(1);
    EXPECT_TRUE(Pool.Active());
    EXPECT_EQ(Pool.IndexOfIdent(2), 0);
    Pool.RemoveTimer(2);
    EXPECT_FALSE(Pool.Active());
    Pool.AddTimer(3, 50, nullptr);
    Pool.RemoveAllTimers();
    EXPECT_FALSE(Pool.Active());
    EXPECT_EQ(Pool.FindItem(3), nullptr);
}

TEST_F(XcTimerPoolTest, AnItemNeedsAPool)
{
    EXPECT_EQ(MessageOf([] { TXcTimerItem Item(nullptr, 1); }), "TXcTimerItem: Invalid Owner or List");
}

TEST_F(XcTimerPoolTest, ATimerOfItsOwnTakesNoPoolSlot)
{
    TXcTimer Timer(120, nullptr, false, false);
    // With both flags false the timer takes no pool slot, so PoolIdent is 0, and it reports its
    // interval exactly as set.
    EXPECT_EQ(Timer.PoolIdent(), 0);
    EXPECT_EQ(Pool()->ItemCount(), 0);
    Timer.SetEnabled(true);
    Timer.SetInterval(200);
    EXPECT_EQ(Timer.Interval(), 200);
    EXPECT_TRUE(Timer.Enabled());
}

}  // namespace
