/*
 * Tests the shared collection and window-handle helpers. A collection subclass checks that added
 * items record their owner, index and collection, and that deleting, freeing an item and clearing
 * keep the count and the indexes in step. Reading past the end raises EListError. A second test
 * builds a form that holds a panel holding a button, and checks that releasing the panel's handle
 * also drops the button's handle while the form keeps its own.
 */
#include "Components/xc/XcBase.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"

namespace {

class TTestCollection : public TXcCollection {
public:
    explicit TTestCollection(TPersistent* AOwner) : TXcCollection(AOwner) {}
};

TEST(XcCollection, OwnsItsItemsAndKeepsTheirOrder)
{
    TPersistent Owner;
    TTestCollection Collection(&Owner);
    EXPECT_EQ(Collection.Owner(), &Owner);
    TXcCollectionItem* First = Collection.Add<TXcCollectionItem>();
    TXcCollectionItem* Second = Collection.Add<TXcCollectionItem>();
    TXcCollectionItem* Third = Collection.Add<TXcCollectionItem>();
    EXPECT_EQ(Collection.Count(), 3);
    EXPECT_EQ(Second->Index(), 1);
    EXPECT_EQ(Second->Collection(), &Collection);

    Collection.Delete(1);
    EXPECT_EQ(Collection.Count(), 2);
    EXPECT_EQ(Collection.Items(0), First);
    EXPECT_EQ(Collection.Items(1), Third);
    EXPECT_EQ(Third->Index(), 1);
    // Freeing an item directly takes it out of the collection, so the count drops without a call
    // to Delete.
    Third->Free();
    EXPECT_EQ(Collection.Count(), 1);
    EXPECT_THROW(Collection.Items(1), EListError);
    Collection.Clear();
    EXPECT_EQ(Collection.Count(), 0);
}

TEST(ReleaseControlHandle, DestroysTheWindowsOfAControlAndItsChildren)
{
    TForm* Form = New<TForm>(nullptr);
    TPanel* Panel = New<TPanel>(Form);
    Panel->SetParent(Form);
    TButton* Button = New<TButton>(Form);
    Button->SetParent(Panel);
    // The assertion that follows relies on this call having given the panel a window as well.
    Button->HandleNeeded();
    ASSERT_TRUE(Panel->HandleAllocated());
    ReleaseControlHandle(Panel);
    EXPECT_FALSE(Panel->HandleAllocated());
    EXPECT_FALSE(Button->HandleAllocated());
    EXPECT_TRUE(Form->HandleAllocated());
    Form->Free();
}

}  // namespace
