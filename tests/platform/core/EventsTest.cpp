/*
 * The helpers call a std::function handler only when one is assigned. FireQuery starts with
 * "allowed" and lets the handler refuse and change its arguments, and TryFire reports whether a
 * handler ran. FireOr and FireOrElse give the handler's answer, or else a default; FireOrElse
 * builds its default only when there is no handler.
 */
#include "platform/core/Events.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/ObjectModel.h"

namespace {
using TSizeQuery = std::function<void(TObject* Sender, int& Size, bool& Allowed)>;
}

TEST(Events, AnUnassignedEventFiresNothing)
{
    TNotifyEvent OnChange;
    // An empty handler is skipped without error.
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
    // With no handler the answer is "allowed" and Size keeps 120.
    EXPECT_TRUE(FireQuery(OnCanResize, &Sender, Size));
    OnCanResize = [&](TObject* From, int& NewSize, bool& Allowed) {
        EXPECT_EQ(From, &Sender);
        Allowed = NewSize < 100;
        NewSize = 80;
    };
    // 120 is not below 100, so the handler refuses; it also sets Size to 80. The next call
    // therefore passes 80 and is allowed.
    EXPECT_FALSE(FireQuery(OnCanResize, &Sender, Size));
    // The handler's changes to the arguments reach the caller.
    EXPECT_EQ(Size, 80);
    EXPECT_TRUE(FireQuery(OnCanResize, &Sender, Size));
}

TEST(Events, TryFireTellsWhetherAHandlerTookTheEvent)
{
    std::function<void(int& Key)> OnKey;
    int Key = 13;
    // With no handler the argument is untouched.
    EXPECT_FALSE(TryFire(OnKey, Key));
    EXPECT_EQ(Key, 13);
    OnKey = [](int& K) { K = 0; };
    EXPECT_TRUE(TryFire(OnKey, Key));
    EXPECT_EQ(Key, 0);
}

TEST(Events, AnAnsweringEventGivesItsDefaultOnlyWhileUnassigned)
{
    std::function<int(int Index)> OnGetImage;
    int Made = 0;
    auto MakeDefault = [&] {
        ++Made;
        return -1;
    };
    // With no handler FireOr gives its own default, 7, and FireOrElse calls MakeDefault once.
    EXPECT_EQ(FireOr(OnGetImage, 7, 3), 7);
    EXPECT_EQ(FireOrElse(OnGetImage, MakeDefault, 3), -1);
    EXPECT_EQ(Made, 1);
    OnGetImage = [](int Index) { return Index * 2; };
    // Once assigned, the handler gets 3 and answers 6.
    EXPECT_EQ(FireOr(OnGetImage, 7, 3), 6);
    // A default that has effects is not made when the handler answers.
    EXPECT_EQ(FireOrElse(OnGetImage, MakeDefault, 3), 6);
    EXPECT_EQ(Made, 1);
}
