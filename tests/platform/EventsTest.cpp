/*
 * Checks the event helpers. Fire calls a notify handler only when one is assigned. FireQuery
 * returns true when no handler is set, and otherwise returns the Allowed the handler leaves.
 * Changes the handler makes to the size argument reach the caller.
 */
#include "platform/Events.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/ObjectModel.h"

namespace {
using TSizeQuery = std::function<void(TObject* Sender, int& Size, bool& Allowed)>;
}

TEST(Events, AnUnassignedEventFiresNothing)
{
    TNotifyEvent OnChange;
    Fire(OnChange, nullptr);
    int Calls = 0;
    OnChange = [&](TObject*) { ++Calls; };
    Fire(OnChange, nullptr);
    EXPECT_EQ(Calls, 1);
}

TEST(Events, AQueryIsAllowedUnlessItsHandlerRefuses)
{
    TSizeQuery OnCanResize;
    TObject Sender;
    int Size = 120;
    EXPECT_TRUE(FireQuery(OnCanResize, &Sender, Size));
    OnCanResize = [&](TObject* From, int& NewSize, bool& Allowed) {
        EXPECT_EQ(From, &Sender);
        Allowed = NewSize < 100;
        NewSize = 80;
    };
    // Size is 120, so the handler sets Allowed to false and Size to 80. On the next call 80 < 100
    // holds, so it is allowed.
    EXPECT_FALSE(FireQuery(OnCanResize, &Sender, Size));
    // The handler's changes to the arguments reach the caller.
    EXPECT_EQ(Size, 80);
    EXPECT_TRUE(FireQuery(OnCanResize, &Sender, Size));
}
