/*
 * Tests how a wave list saves and loads its items. Each item writes a header with its description,
 * then its wave if it has one, and loading reads back exactly the bytes written. Also checks that
 * an item copies with Assign and that the list reports its kind and item class.
 */
#include "Components/xc/XcWaveList.h"

#include <gtest/gtest.h>

#include "Components/xc/core/XcStreams.h"
#include "tests/Components/xc/XcTestBytes.h"

namespace {

TBytes WaveHeaderBytes()
{
    return {'R', 'I', 'F',  'F',  36, 0, 0,    0,    'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
            1,   0,   0x40, 0x1F, 0,  0, 0x40, 0x1F, 0,   0,   1,   0,   8,   0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
}

TEST(XcWaveListItem, AnItemWithoutWaveWritesOnlyItsHeaderAndTheNextItemFollowsIt)
{
    TXcWaveList List(nullptr);
    auto* Empty = static_cast<TXcWaveListItem*>(List.GetItem(List.AddItem(nullptr)));
    Empty->SetDescription("quiet");
    auto* Full = static_cast<TXcWaveListItem*>(List.GetItem(List.AddItem(nullptr)));
    TMemoryStream Wave;
    FillStream(Wave, WaveHeaderBytes());
    Full->Wave()->LoadFromStream(&Wave);
    Full->SetCompressed(true);

    TMemoryStream Stream;
    List.SaveItems(&Stream, false);
    TBytes Bytes = StreamBytes(Stream);
    // An item without a wave ends right after its description, so the second item's header begins
    // at byte 11.
    EXPECT_EQ(TBytes(Bytes.begin(), Bytes.begin() + 11), (TBytes{2, 0, 0, 0, 0x02, 5, 'q', 'u', 'i', 'e', 't'}));
    EXPECT_EQ(Bytes[11], 0x08 | 0x01);

    TXcWaveList Back(nullptr);
    Stream.SetPosition(0);
    Back.LoadItems(&Stream, false);
    ASSERT_EQ(Back.Count(), 2);
    auto* BackEmpty = static_cast<TXcWaveListItem*>(Back.GetItem(0));
    auto* BackFull = static_cast<TXcWaveListItem*>(Back.GetItem(1));
    EXPECT_TRUE(BackEmpty->Wave()->IsEmpty());
    EXPECT_EQ(BackEmpty->Description(), "quiet");
    EXPECT_EQ(BackFull->Wave()->DataSize(), 44);
    // Loading stops exactly at the end of the stream, having read everything that was saved.
    EXPECT_EQ(Stream.Position(), Stream.Size());
}

TEST(XcWaveListItem, AssignCopiesHeaderAndWave)
{
    TXcWaveListItem Source(nullptr), Copy(nullptr);
    TMemoryStream Wave;
    FillStream(Wave, WaveHeaderBytes());
    Source.Wave()->LoadFromStream(&Wave);
    Source.SetIdent(3);
    Source.SetCompressed(true);
    Copy.Assign(&Source);
    EXPECT_EQ(Copy.Ident(), 3);
    EXPECT_TRUE(Copy.Compressed());
    EXPECT_EQ(Copy.Wave()->DataSize(), 44);
    Copy.Clear();
    EXPECT_TRUE(Copy.IsEmpty());
}

TEST(XcWaveList, IsAWaveListContainer)
{
    TXcWaveList List(nullptr);
    EXPECT_EQ(List.ContainerKind(), ckWaveList);
    EXPECT_EQ(List.ItemClass(), TXcWaveListItem::StaticClass());
}

}  // namespace
