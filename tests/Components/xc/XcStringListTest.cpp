/*
 * Checks how string list items serialize: a one-byte header, then, when present, a four-byte ident
 * and a four-byte length followed by the CRLF-joined text, either plain or packed, and that
 * loading restores the same state. It also checks assignment from a plain string list or another
 * item, and what the list container reports about itself.
 */
#include "Components/xc/XcStringList.h"

#include <memory>

#include <gtest/gtest.h>

#include "Components/xc/core/XcStreams.h"
#include "tests/Components/xc/XcTestBytes.h"

namespace {

TEST(XcStringListItem, AnEmptyItemWritesOnlyItsHeaderAndReadsBackEmpty)
{
    TXcStringList List(nullptr);
    // The item is created by the list itself, looked up through the index that AddItem returns.
    auto* Item = static_cast<TXcStringListItem*>(List.GetItem(List.AddItem(nullptr)));
    TMemoryStream Stream;
    Item->SaveToStream(&Stream);
    EXPECT_EQ(StreamBytes(Stream), TBytes{0});

    TXcStringListItem Back(nullptr);
    // The leftover string shows that loading an empty item clears earlier content.
    Back.Items()->Add("old");
    Stream.SetPosition(0);
    Back.LoadFromStream(&Stream);
    EXPECT_TRUE(Back.IsEmpty());
}

TEST(XcStringListItem, StringsFollowTheHeaderPlainOrPacked)
{
    for (bool Packed : {false, true}) {
        SCOPED_TRACE(Packed);
        TXcStringListItem Item(nullptr);
        Item.Items()->Add("alpha");
        Item.Items()->Add("beta");
        Item.SetIdent(7);
        Item.SetCompressed(Packed);
        TMemoryStream Stream;
        Item.SaveToStream(&Stream);
        TBytes Bytes = StreamBytes(Stream);
        // The header is 0x0C for an item with an ident and strings, with 0x01 added only when
        // packed.
        EXPECT_EQ(Bytes[0], 0x08 | 0x04 | (Packed ? 0x01 : 0));
        if (!Packed) {
            // Ident 7 and length 13 are stored as four-byte little-endian values; 13 is the length
            // of "alpha\r\nbeta\r\n".
            EXPECT_EQ(Bytes, (TBytes{0x0C, 7,   0,   0,  0,  13,  0,   0,   0,   'a', 'l',
                                     'p',  'h', 'a', 13, 10, 'b', 'e', 't', 'a', 13,  10}));
        }
        Stream.SetPosition(0);
        TXcStringListItem Back(nullptr);
        Back.LoadFromStream(&Stream);
        EXPECT_EQ(Back.Items()->Text(), "alpha\r\nbeta\r\n");
        EXPECT_EQ(Back.Ident(), 7);
        EXPECT_EQ(Back.Compressed(), Packed);
        // Loading must consume exactly the bytes that were saved.
        EXPECT_EQ(Stream.Position(), Stream.Size());
    }
}

TEST(XcStringListItem, AssignTakesStringsOrAnotherItem)
{
    TStringList Strings;
    Strings.Add("one");
    TXcStringListItem Item(nullptr);
    Item.Assign(&Strings);
    EXPECT_EQ(Item.Items()->Text(), "one\r\n");

    TXcStringListItem Source(nullptr);
    Source.Items()->Add("two");
    Source.SetDescription("numbers");
    // Assigning from another item copies its description as well as its strings.
    Item.Assign(&Source);
    EXPECT_EQ(Item.Items()->Text(), "two\r\n");
    EXPECT_EQ(Item.Description(), "numbers");
}

TEST(XcStringList, IsAStringListContainer)
{
    TXcStringList List(nullptr);
    EXPECT_EQ(List.ContainerKind(), ckStringList);
    EXPECT_EQ(List.ItemClass(), TXcStringListItem::StaticClass());
    EXPECT_FALSE(List.DefaultCompressed());
}

}  // namespace
