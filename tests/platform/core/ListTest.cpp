/*
 * Exercises TList, a list of untyped pointers, through helpers that point into a fixed int array
 * so each item reads back as its number. The tests cover index errors and their messages,
 * insertion and removal, growth steps, packing, stable sorting, and the added, deleted and
 * extracted notifications a subclass receives through its Notify override.
 */
#include "platform/core/List.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Namespace-scope storage keeps every pointer from P valid for the whole run.
int Values[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
void* P(int I) { return &Values[I]; }
int V(void* Item) { return *static_cast<int*>(Item); }

// Nil items become -1, so a stray nil shows up in the compared vector.
std::vector<int> ValuesOf(const TList& L)
{
    std::vector<int> Result;
    for (int I = 0; I < L.Count(); ++I)
        Result.push_back(L.Items(I) ? V(L.Items(I)) : -1);
    return Result;
}

// Records every notification as "+n", "-n" (deleted) or "x n" (extracted).
class TRecordingList : public TList {
public:
    std::vector<std::string> Log;

protected:
    void Notify(void* Item, TListNotification Action) override
    {
        const char* Sign = Action == lnAdded ? "+" : Action == lnDeleted ? "-" : "x";
        Log.push_back(Sign + std::to_string(V(Item)));
    }
};

// Returns the caught list error's message, or "no error" when nothing was thrown, so a missing
// exception fails as a plain message mismatch; other exception types pass through.
std::string ErrorOf(const std::function<void()>& Operation)
{
    try {
        Operation();
    } catch (const EListError& E) {
        return E.Message();
    }
    return "no error";
}

} // namespace

TEST(List, IndexErrorsNameTheIndex)
{
    TList L;
    L.Add(P(1));
    L.Add(P(2));
    struct Case {
        const char* Name;
        std::function<void()> Operation;
        const char* Message;
    };
    // Each case names the one index or capacity that is out of range. Insert at Count itself is
    // allowed (AddInsertDeleteAndSearch inserts at 4), so only 3 fails here. Move reports
    // whichever of its two indices is bad.
    const Case Cases[] = {
        {"Get below", [&] { L.Get(-1); }, "List index out of bounds (-1)"},
        {"Get at count", [&] { L.Items(2); }, "List index out of bounds (2)"},
        {"Put", [&] { L.Put(5, P(0)); }, "List index out of bounds (5)"},
        {"Insert beyond count", [&] { L.Insert(3, P(0)); }, "List index out of bounds (3)"},
        {"Delete", [&] { L.Delete(2); }, "List index out of bounds (2)"},
        {"Exchange", [&] { L.Exchange(0, 7); }, "List index out of bounds (7)"},
        {"Move target", [&] { L.Move(0, 2); }, "List index out of bounds (2)"},
        {"Move source", [&] { L.Move(-4, 1); }, "List index out of bounds (-4)"},
        {"Capacity below count", [&] { L.SetCapacity(1); }, "List capacity out of bounds (1)"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ErrorOf(C.Operation), C.Message) << C.Name;
    EXPECT_EQ(ValuesOf(L), (std::vector<int>{1, 2}));
}

TEST(List, FirstAndLastOfEmptyListRaise)
{
    TList L;
    // On an empty list, First reports index 0 and Last reports Count - 1, which is -1.
    EXPECT_EQ(ErrorOf([&] { L.First(); }), "List index out of bounds (0)");
    EXPECT_EQ(ErrorOf([&] { L.Last(); }), "List index out of bounds (-1)");
    L.Add(P(3));
    L.Add(P(4));
    EXPECT_EQ(V(L.First()), 3);
    EXPECT_EQ(V(L.Last()), 4);
}

TEST(List, AddInsertDeleteAndSearch)
{
    TList L;
    EXPECT_EQ(L.Add(P(1)), 0);
    EXPECT_EQ(L.Add(P(3)), 1);
    L.Insert(1, P(2));
    L.Insert(0, P(0));
    L.Insert(4, P(4));
    EXPECT_EQ(ValuesOf(L), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(L.IndexOf(P(3)), 3);
    EXPECT_EQ(L.IndexOf(P(9)), -1);
    L.Delete(0);
    EXPECT_EQ(L.Remove(P(3)), 2);
    EXPECT_EQ(L.Remove(P(3)), -1);
    EXPECT_EQ(ValuesOf(L), (std::vector<int>{1, 2, 4}));
    L.Put(0, P(7));
    EXPECT_EQ(ValuesOf(L), (std::vector<int>{7, 2, 4}));
}

TEST(List, ExchangeAndMove)
{
    TList L;
    for (int I = 0; I < 5; ++I)
        L.Add(P(I));
    L.Exchange(0, 4);
    EXPECT_EQ(ValuesOf(L), (std::vector<int>{4, 1, 2, 3, 0}));
    L.Move(1, 3);
    EXPECT_EQ(ValuesOf(L), (std::vector<int>{4, 2, 3, 1, 0}));
    L.Move(4, 0);
    EXPECT_EQ(ValuesOf(L), (std::vector<int>{0, 4, 2, 3, 1}));
}

TEST(List, GrowsByTheToolkitSteps)
{
    TList L;
    std::vector<int> Capacities;
    for (int I = 0; I < 100; ++I) {
        L.Add(nullptr);
        if (Capacities.empty() || Capacities.back() != L.Capacity())
            Capacities.push_back(L.Capacity());
    }
    // The expected capacities grow by 4 up to 12, then by 16 up to 76, then by a quarter: 76 + 19
    // = 95 and 95 + 23 = 118.
    EXPECT_EQ(Capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
    // Clear drops the capacity to 0 as well as the count.
    EXPECT_EQ(L.Capacity(), 0);
    L.SetCapacity(10);
    // With 0 of 10 slots used, Expand leaves the capacity at 10, and it returns the list pointer
    // so calls can chain.
    EXPECT_EQ(L.Expand()->Capacity(), 10);
}

TEST(List, PackRemovesNilEntriesInOrder)
{
    TList L;
    L.Add(nullptr);
    L.Add(P(1));
    L.Add(nullptr);
    L.Add(nullptr);
    L.Add(P(2));
    L.Add(nullptr);
    L.Pack();
    EXPECT_EQ(ValuesOf(L), (std::vector<int>{1, 2}));
}

TEST(List, SortOrdersAndKeepsEqualItemsInPlace)
{
    struct Item {
        int Key;
        char Tag;
    };
    Item Items[] = {{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}, {0, 'f'}, {3, 'g'}};
    TList L;
    for (Item& It : Items)
        L.Add(&It);
    // The comparison returns the key difference. Equal keys keep their insertion order, so key 1
    // yields b before e and key 3 yields a, c, g, giving "fbedacg".
    L.Sort([](void* A, void* B) { return static_cast<Item*>(A)->Key - static_cast<Item*>(B)->Key; });
    std::string Tags;
    for (int I = 0; I < L.Count(); ++I)
        Tags += static_cast<Item*>(L.Items(I))->Tag;
    EXPECT_EQ(Tags, "fbedacg");
}

TEST(List, SortWithInconsistentComparisonKeepsEveryItem)
{
    TList L;
    for (int Round = 0; Round < 5; ++Round)
        for (int I = 0; I < 10; ++I)
            L.Add(P(I));
    unsigned Seed = 12345;
    // Each call steps an unsigned seed, which wraps modulo 2^32, and answers -1, 0 or 1 at random,
    // so the order obeys no rule. The test only demands that each of the ten values still appears
    // five times.
    L.Sort([&Seed](void*, void*) {
        Seed = Seed * 1103515245u + 12345u;
        return static_cast<int>((Seed >> 16) % 3) - 1;
    });
    std::vector<int> Counts(10);
    for (int I = 0; I < L.Count(); ++I)
        ++Counts[static_cast<size_t>(V(L.Items(I)))];
    EXPECT_EQ(Counts, std::vector<int>(10, 5));
}

TEST(List, NotifiesItemsEnteringAndLeaving)
{
    TRecordingList L;
    L.Add(P(1));
    L.Add(nullptr);           // nil items are never notified
    L.Insert(0, P(2));
    L.Put(0, P(3));
    L.Put(0, P(3));           // same item: nothing happens
    L.Move(0, 2);
    L.Exchange(0, 1);
    EXPECT_EQ(L.Extract(P(1)), P(1));
    EXPECT_EQ(L.Extract(P(9)), nullptr);
    L.Add(P(4));
    L.Add(P(5));
    L.Remove(P(4));
    L.Clear();
    // Tracing the list: replacing 2 by 3 logs -2 then +3, and Move and Exchange log nothing. Clear
    // reports from the last item back and skips the nil at index 0, hence -5 before -3.
    EXPECT_EQ(L.Log, (std::vector<std::string>{"+1", "+2", "-2", "+3", "x1", "+4", "+5", "-4", "-5", "-3"}));
}
