/*
 * Checks the container component: the global container with one list of each kind, the list item
 * classes found by name, how references to global lists are written to and read from streams by
 * fixed names, and how a container being designed copies its changed lists into the global one
 * while a running container leaves it alone.
 */
#include "Components/xc/XcCont.h"

#include <memory>

#include <gtest/gtest.h>

#include "Components/xc/XcBitmapList.h"
#include "Components/xc/XcImageList.h"
#include "Components/xc/XcStringList.h"
#include "Components/xc/XcWaveList.h"
#include "Components/xc/core/XcStreams.h"
#include "tests/Components/xc/XcApplicationFixture.h"
#include "tests/Components/xc/XcTestBytes.h"

namespace {

class XcContTest : public XcApplicationFixture {
protected:
    // Shorthand for the library's global container, which the fixture makes available.
    TXcContainer* Global() const { return xc::GlobalContainer; }
};

// A container placed on a form being designed.
class TDesignedContainer : public TXcContainer {
public:
    // The designing state is set in the constructor, so every later list change counts as a
    // design-time change.
    explicit TDesignedContainer(TComponent* AOwner) : TXcContainer(AOwner) { IncludeState(csDesigning); }
};

TEST_F(XcContTest, TheGlobalContainerHoldsOneListOfEachKind)
{
    ASSERT_NE(Global(), nullptr);
    EXPECT_EQ(Global()->BitmapList()->Owner(), Global());
    EXPECT_EQ(Global()->ImageList()->ContainerKind(), ckImageList);
    EXPECT_EQ(Global()->StringList()->ContainerKind(), ckStringList);
    EXPECT_EQ(Global()->WaveList()->ContainerKind(), ckWaveList);
    // True only for lists of the global container; null and another container's lists give false.
    EXPECT_TRUE(IsGlobalList(Global()->BitmapList()));
    EXPECT_TRUE(IsGlobalList(Global()->ImageList()));
    EXPECT_FALSE(IsGlobalList(nullptr));
    TXcContainer Other(nullptr);
    EXPECT_FALSE(IsGlobalList(Other.ImageList()));
    // IsBitmapList tests the kind of list and does not care which container holds it.
    EXPECT_TRUE(IsBitmapList(Other.BitmapList()));
    EXPECT_FALSE(IsBitmapList(Other.ImageList()));
}

TEST_F(XcContTest, EveryKindOfListMakesItsItemsNameable)
{
    const struct {
        const char* Name;
        TClass Class;
    } Cases[] = {
        {"TXcImageListItem", TXcImageListItem::StaticClass()},
        {"TXcBitmapListItem", TXcBitmapListItem::StaticClass()},
        {"TXcStringListItem", TXcStringListItem::StaticClass()},
        {"TXcWaveListItem", TXcWaveListItem::StaticClass()},
    };
    TXcContainer Other(nullptr);
    // Each name must resolve to its class, which must build an item with no owner that derives
    // from TXcListItem; the unique_ptr frees it.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ASSERT_EQ(FindClassByName(Case.Name), Case.Class);
        std::unique_ptr<TComponent, TObjectDeleter> Made(Case.Class->NewComponent(nullptr));
        EXPECT_TRUE(Made->InheritsFrom(TXcListItem::StaticClass()));
    }
}

TEST_F(XcContTest, GlobalListsAreStoredByTheirFixedNames)
{
    TXcContainer Other(nullptr);
    TMemoryStream Stream;
    // Each global list is written as its name after a length byte of 7; the other container's list
    // writes nothing, so the stream holds three names from four writes.
    WriteGlobalListRef(&Stream, Global()->BitmapList());
    WriteGlobalListRef(&Stream, Other.BitmapList());
    WriteGlobalListRef(&Stream, Global()->ImageList());
    WriteShortText(&Stream, "XcSLL30");
    EXPECT_EQ(StreamBytes(Stream), (TBytes{7,   'X', 'c', 'B', 'M', 'L', '3', '0', 7,   'X', 'c', 'I',
                                           'M', 'L', '3', '0', 7,   'X', 'c', 'S', 'L', 'L', '3', '0'}));
    Stream.SetPosition(0);
    EXPECT_EQ(ReadGlobalListRef(&Stream), Global()->BitmapList());
    EXPECT_EQ(ReadGlobalListRef(&Stream), Global()->ImageList());
    // The hand-written third name reads back as null; only the names written for the global bitmap
    // and image lists resolve to lists.
    EXPECT_EQ(ReadGlobalListRef(&Stream), nullptr);
}

TEST_F(XcContTest, ADesignedContainerCopiesItsChangedListsIntoTheGlobalOne)
{
    int Announced = 0;
    TDesignedContainer Designed(nullptr);
    Designed.OnChange = [&](TObject*) { ++Announced; };
    // The edits go through the designed container; the global lists must then hold copies that
    // include the item text and description.
    Designed.StringList()->AddItem(nullptr);
    static_cast<TXcStringListItem*>(Designed.StringList()->GetItem(0))->Items()->Add("copied");
    Designed.StringList()->GetItem(0)->SetDescription("first");
    Designed.WaveList()->AddItem(nullptr);
    EXPECT_EQ(Global()->StringList()->Count(), 1);
    EXPECT_EQ(Global()->StringList()->GetItem(0)->Description(), "first");
    EXPECT_EQ(static_cast<TXcStringListItem*>(Global()->StringList()->GetItem(0))->Items()->Text(), "copied\r\n");
    EXPECT_EQ(Global()->WaveList()->Count(), 1);
    // Four edits were made here and three announcements reached OnChange.
    EXPECT_EQ(Announced, 3);

    // A container that is not being designed leaves the global lists unchanged.
    TXcContainer Running(nullptr);
    Running.BitmapList()->AddItem(nullptr);
    EXPECT_EQ(Global()->BitmapList()->Count(), 0);
}

}  // namespace
