/*
 * Checks, through one typed suite run for both a settings object and a custom component, when
 * Changed, SubObjectChanged, LockUpdate and UnlockUpdate fire the OnChange event. TAnnounced wraps
 * the object and counts each event while checking its Sender. TObjectKind and TComponentKind build
 * that wrapper for the suite, and each test makes calls in a set order and compares the count
 * after each step.
 */
#include "Components/xc/core/XcObject.h"

#include <gtest/gtest.h>

#include "Components/xc/core/XcCustomComponent.h"

namespace {

// Counts the announcements of a settings object or component and checks their Sender.
template <class T>
struct TAnnounced {
    T Object;
    int Count = 0;

    template <class... Args>
    explicit TAnnounced(Args&&... args) : Object(std::forward<Args>(args)...)
    {
        // The handler captures this, so the wrapper must stay at one address; the kinds create it
        // on the heap and the tests hold it by pointer.
        Object.OnChange = [this](TObject* Sender) {
            EXPECT_EQ(Sender, &Object);
            ++Count;
        };
    }
};

template <class T>
class XcChangeAnnouncement : public ::testing::Test {
};

struct TObjectKind {
    using Type = TXcObject;
    static TAnnounced<TXcObject>* Make() { return new TAnnounced<TXcObject>(); }
};
struct TComponentKind {
    using Type = TXcCustomComponent;
    // The component is built with a null argument; nothing else is set before the tests run.
    static TAnnounced<TXcCustomComponent>* Make() { return new TAnnounced<TXcCustomComponent>(nullptr); }
};
using Kinds = ::testing::Types<TObjectKind, TComponentKind>;
TYPED_TEST_SUITE(XcChangeAnnouncement, Kinds);

TYPED_TEST(XcChangeAnnouncement, ChangedTellsTheOwnerUnlessLocked)
{
    std::unique_ptr<TAnnounced<typename TypeParam::Type>> A(TypeParam::Make());
    A->Object.Changed();
    EXPECT_EQ(A->Count, 1);
    A->Object.LockUpdate();
    A->Object.Changed();
    A->Object.SubObjectChanged(nullptr);
    EXPECT_EQ(A->Count, 1);
    // Unlocking without notify drops the change suppressed while locked, so the count stays 1
    // until the next SubObjectChanged raises it to 2.
    A->Object.UnlockUpdate(false);
    A->Object.SubObjectChanged(nullptr);
    EXPECT_EQ(A->Count, 2);
}

TYPED_TEST(XcChangeAnnouncement, TheLockIsAFlagNotACounter)
{
    std::unique_ptr<TAnnounced<typename TypeParam::Type>> A(TypeParam::Make());
    A->Object.LockUpdate();
    A->Object.LockUpdate();
    A->Object.UnlockUpdate(false);
    EXPECT_FALSE(A->Object.UpdateLocked());
    EXPECT_EQ(A->Count, 0);
    A->Object.Changed();
    EXPECT_EQ(A->Count, 1);
}

TYPED_TEST(XcChangeAnnouncement, UnlockWithNotifyAnnouncesEvenWithoutAChange)
{
    std::unique_ptr<TAnnounced<typename TypeParam::Type>> A(TypeParam::Make());
    A->Object.LockUpdate();
    A->Object.UnlockUpdate(true);
    EXPECT_EQ(A->Count, 1);
}

TEST(XcObject, SummaryTextOfTheBaseIsEmpty)
{
    TXcObject Object;
    EXPECT_EQ(Object.GetSummaryText(), "");
}

}  // namespace
