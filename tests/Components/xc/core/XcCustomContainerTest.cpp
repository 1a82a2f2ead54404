// Containers and their items: headers, ownership, change announcements, streaming with
// offsets and the container file header.
#include "Components/xc/core/XcCustomContainer.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/core/XcStreams.h"
#include "platform/core/Streams.h"

namespace {
// An item whose stream form is its header.
class TTestListItem : public TXcListItem {
    TARN_CLASS(TTestListItem, TXcListItem)
public:
    explicit TTestListItem(TComponent* AOwner) : TXcListItem(AOwner) {}
    // Loading and saving only the header makes each item's stream bytes equal its header, which
    // the golden bytes below rely on.
    void LoadFromStream(TStream* Stream) override { ReadHeader(Stream); }
    void SaveToStream(TStream* Stream) override { WriteHeader(Stream); }
};

class TTestContainer : public TXcCustomContainer {
    TARN_CLASS(TTestContainer, TXcCustomContainer)
public:
    explicit TTestContainer(TComponent* AOwner) : TXcCustomContainer(AOwner)
    {
        // With this item class, AddItem(nullptr) creates a TTestListItem.
        SetItemClass(TTestListItem::StaticClass(), ckUnknown);
    }
};

template <class T>
using TContainerOwned = std::unique_ptr<T, TObjectDeleter>;

// Copies the whole stream content, whatever its current position.
std::vector<uint8_t> ContainerBytes(TMemoryStream& S)
{
    return {S.Memory(), S.Memory() + S.Size()};
}

TMemoryStream* ContainerInput(TMemoryStream& S, const std::vector<uint8_t>& Bytes)
{
    S.Clear();
    // Empty input writes nothing and leaves an empty stream at position 0; the stream is returned
    // for use inline.
    if (!Bytes.empty())
        S.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    S.SetPosition(0);
    return &S;
}

TEST(XcListItem, HeaderHoldsOnlyWhatIsSet)
{
    TContainerOwned<TTestListItem> Item(New<TTestListItem>(nullptr));
    TMemoryStream S;
    // An item with nothing set writes only its flags byte, 0x00.
    Item->WriteHeader(&S);
    EXPECT_EQ(ContainerBytes(S), (std::vector<uint8_t>{0x00}));

    Item->SetCompressed(true);
    Item->SetDescription("Ab");
    Item->SetIdent(-2);
    S.Clear();
    Item->WriteHeader(&S);
    // With all three set, the flags byte is 0x07, followed by the description as a length byte and
    // its characters, then the ident as four little-endian bytes, -2 being FE FF FF FF.
    EXPECT_EQ(ContainerBytes(S), (std::vector<uint8_t>{0x07, 0x02, 'A', 'b', 0xFE, 0xFF, 0xFF, 0xFF}));

    TContainerOwned<TTestListItem> Back(New<TTestListItem>(nullptr));
    S.SetPosition(0);
    // ReadHeader returns the flags byte it read and sets each field that byte names.
    EXPECT_EQ(Back->ReadHeader(&S), 0x07);
    EXPECT_TRUE(Back->Compressed());
    EXPECT_EQ(Back->Description(), "Ab");
    EXPECT_EQ(Back->Ident(), -2);
}

TEST(XcCustomContainer, AddedItemsAreOwnedAndAnnounced)
{
    TContainerOwned<TTestContainer> Container(New<TTestContainer>(nullptr));
    std::vector<TObject*> Senders;
    Container->OnChange = [&](TObject* Sender) { Senders.push_back(Sender); };
    // AddItem(nullptr) makes a new item of the item class, and each call returns the new item's
    // index, 0 then 1.
    EXPECT_EQ(Container->AddItem(nullptr), 0);
    TTestListItem* Own = New<TTestListItem>(nullptr);
    EXPECT_EQ(Container->AddItem(Own), 1);
    EXPECT_EQ(Container->Count(), 2);
    // A given item is taken over: the container becomes its owner.
    EXPECT_EQ(Own->Owner(), Container.get());
    EXPECT_TRUE(Container->GetItem(0)->InheritsFrom(TTestListItem::StaticClass()));
    EXPECT_EQ(Container->GetItem(2), nullptr);
    EXPECT_EQ(Container->GetItem(-1), nullptr);
    Senders.clear();
    // An item's change reaches the container's OnChange with the item as sender.
    Own->SetDescription("changed");
    EXPECT_EQ(Senders, (std::vector<TObject*>{Own}));

    // Freeing an item removes it from the container.
    Own->Free();
    EXPECT_EQ(Container->Count(), 1);
    Senders.clear();
    // ClearItems frees every item and announces once, with the container as sender.
    Container->ClearItems();
    EXPECT_TRUE(Container->IsEmpty());
    EXPECT_EQ(Container->ComponentCount(), 0);
    EXPECT_EQ(Senders, (std::vector<TObject*>{Container.get()}));
}

// A batch of changes under a lock is told once, when the lock ends with notice.
TEST(XcCustomContainer, ALockedItemOrContainerHoldsTheItemsAnnouncement)
{
    TContainerOwned<TTestContainer> Container(New<TTestContainer>(nullptr));
    TXcListItem* Item = Container->GetItem(Container->AddItem(nullptr));
    std::vector<TObject*> Senders;
    Container->OnChange = [&](TObject* Sender) { Senders.push_back(Sender); };
    // An item's own lock holds its changes, and UnlockUpdate(true) announces them once, with the
    // item as sender.
    Item->LockUpdate();
    Item->SetDescription("one");
    Item->SetIdent(7);
    EXPECT_TRUE(Senders.empty());
    Item->UnlockUpdate(true);
    EXPECT_EQ(Senders, (std::vector<TObject*>{Item}));

    Senders.clear();
    // A container lock also holds its items' changes; the single announcement then names the
    // container.
    Container->LockUpdate();
    Item->SetDescription("two");
    EXPECT_TRUE(Senders.empty());
    Container->UnlockUpdate(true);
    EXPECT_EQ(Senders, (std::vector<TObject*>{Container.get()}));
}

TEST(XcCustomContainer, ItemsTravelWithTheirOffsets)
{
    TContainerOwned<TTestContainer> Source(New<TTestContainer>(nullptr));
    for (const char* Text : {"one", "", "three"})
        static_cast<TXcListItem*>(Source->GetItem(Source->AddItem(nullptr)))->SetDescription(Text);
    TMemoryStream S;
    WriteInt32(&S, 0x11223344);
    // The offsets are stream positions counted from the stream's start, prefix included. The first
    // item follows 4 prefix bytes, 4 count bytes and 12 offset bytes, so it is at 20; the next
    // follow items of 5 and 1 bytes, at 25 and 26.
    Source->SaveItems(&S, true);
    // After the count: three offsets, then items of 5, 1 and 7 bytes.
    const std::vector<uint8_t> Golden = {0x44, 0x33, 0x22, 0x11, 3,    0,  0,   0,   20,  0,    0,
                                         0,    25,   0,    0,    0,    26, 0,   0,   0,   0x02, 3,
                                         'o',  'n',  'e',  0x00, 0x02, 5,  't', 'h', 'r', 'e',  'e'};
    EXPECT_EQ(ContainerBytes(S), Golden);
    EXPECT_EQ(S.Position(), S.Size());

    int Changes = 0;
    TContainerOwned<TTestContainer> Target(New<TTestContainer>(nullptr));
    Target->AddItem(nullptr);
    Target->OnChange = [&](TObject*) { ++Changes; };
    // Loading starts after the prefix, replaces the target's one existing item, announces once and
    // leaves no lock behind.
    S.SetPosition(4);
    Target->LoadItems(&S, true);
    EXPECT_EQ(Changes, 1);
    ASSERT_EQ(Target->Count(), 3);
    EXPECT_EQ(Target->GetItem(2)->Description(), "three");
    EXPECT_FALSE(Target->UpdateLocked());
}

TEST(XcCustomContainer, CountsBeyondTheBytesLeftAreRefused)
{
    // The counts are -1, 2 with one byte left, 0x40000000, and a count cut to three bytes.
    const std::vector<std::vector<uint8_t>> Bad = {
        {0xFF, 0xFF, 0xFF, 0xFF},
        {0x02, 0, 0, 0, 0x00},
        {0x00, 0x00, 0x00, 0x40},
        {0x01, 0, 0},
    };
    // Each bad input throws EReadError and leaves the container empty and unlocked.
    for (const auto& Bytes : Bad) {
        SCOPED_TRACE(Bytes.size());
        TContainerOwned<TTestContainer> Target(New<TTestContainer>(nullptr));
        TMemoryStream S;
        EXPECT_THROW(Target->LoadItems(ContainerInput(S, Bytes), false), EReadError);
        EXPECT_EQ(Target->Count(), 0);
        EXPECT_FALSE(Target->UpdateLocked());
    }
    TContainerOwned<TTestContainer> Target(New<TTestContainer>(nullptr));
    TMemoryStream S;
    // The same bytes that would hold one bare header fail with offsets, since a count of 1 then
    // needs four offset bytes and only one is left.
    EXPECT_THROW(Target->LoadItems(ContainerInput(S, {0x01, 0, 0, 0, 0x00}), true), EReadError);
}

TEST(XcCustomContainer, AssignCopiesItemsFromTheSameKindOfContainer)
{
    TContainerOwned<TTestContainer> Source(New<TTestContainer>(nullptr));
    Source->SetDefaultCompressed(true);
    static_cast<TXcListItem*>(Source->GetItem(Source->AddItem(nullptr)))->SetIdent(9);
    TContainerOwned<TTestContainer> Target(New<TTestContainer>(nullptr));
    Target->AddItem(nullptr);
    Target->AddItem(nullptr);
    int Changes = 0;
    Target->OnChange = [&](TObject*) { ++Changes; };
    // Assign replaces the two existing items with a copy of the source's one, takes
    // DefaultCompressed, and announces once.
    Target->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Target->DefaultCompressed());
    ASSERT_EQ(Target->Count(), 1);
    EXPECT_EQ(Target->GetItem(0)->Ident(), 9);
    // The copy is a new object, not the source's item.
    EXPECT_NE(Target->GetItem(0), Source->GetItem(0));

    TContainerOwned<TXcListItem> Other(New<TXcListItem>(nullptr));
    // Assigning from a list item instead of a container throws EConvertError.
    EXPECT_THROW(Target->Assign(Other.get()), EConvertError);
}

TEST(XcCustomContainer, AContainerAssignedToItselfKeepsItsItems)
{
    TContainerOwned<TTestContainer> List(New<TTestContainer>(nullptr));
    static_cast<TXcListItem*>(List->GetItem(List->AddItem(nullptr)))->SetIdent(4);
    List->AddItem(nullptr);
    TXcListItem* First = List->GetItem(0);
    // Self-assignment leaves the same item objects and values in place.
    List->Assign(List.get());
    ASSERT_EQ(List->Count(), 2);
    EXPECT_EQ(List->GetItem(0), First);
    EXPECT_EQ(First->Ident(), 4);
}

TEST(XcContainerFile, SignaturesKindsAndExtensions)
{
    const struct {
        TXcContainerKind Kind;
        const char* Chars;
        const char* Ext;
    } Cases[] = {
        {ckImageList, "XcIML30", "iml"},  {ckBitmapList, "XcBML30", "bmp"}, {ckWaveList, "XcWVL30", "wav"},
        {ckStringList, "XcSLL30", "txt"}, {ckGraphicList, "XcGLL50", "*"},  {ckRichTextList, "XcRTL50", "rtf"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Chars);
        TMemoryStream S;
        WriteContainerSignature(&S, C.Kind);
        // A signature is a length byte of 8, seven characters and a 0 byte.
        std::vector<uint8_t> Expected = {8};
        Expected.insert(Expected.end(), C.Chars, C.Chars + 7);
        Expected.push_back(0);
        EXPECT_EQ(ContainerBytes(S), Expected);
        WriteInt32(&S, 2);
        WriteInt32(&S, 100);
        WriteInt32(&S, 200);
        S.SetPosition(0);
        int Count = -1;
        std::vector<int32_t> Offsets;
        EXPECT_EQ(ReadContainerHeader(&S, Count, &Offsets), C.Kind);
        EXPECT_EQ(Count, 2);
        EXPECT_EQ(Offsets, (std::vector<int32_t>{100, 200}));
        // Extensions come with or without the leading dot.
        EXPECT_EQ(GetContainerFileExt(C.Kind, false), C.Ext);
        EXPECT_EQ(GetContainerFileExt(C.Kind, true), std::string(".") + C.Ext);
    }
}

TEST(XcContainerFile, UnknownSignaturesAndImpossibleCounts)
{
    const std::vector<std::vector<uint8_t>> Unknown = {
        {},
        {8, 'X', 'c', 'I', 'M', 'L', '3', '1', 0, 0, 0, 0, 0},
        {7, 'X', 'c', 'I', 'M', 'L', '3', '0', 0, 0, 0, 0, 0},
        {8, 'X', 'c', 'I', 'M', 'L', '3', '0', 1, 0, 0, 0, 0},
    };
    // Each unknown header gives ckUnknown and leaves Offsets untouched: an empty stream, one
    // character off, a wrong length byte, or a nonzero ninth byte.
    for (const auto& Bytes : Unknown) {
        TMemoryStream S;
        int Count = -1;
        std::vector<int32_t> Offsets = {42};
        EXPECT_EQ(ReadContainerHeader(ContainerInput(S, Bytes), Count, &Offsets), ckUnknown);
        EXPECT_EQ(Offsets, (std::vector<int32_t>{42}));
    }
    TMemoryStream S;
    int Count = 0;
    // A count of 2 followed by a single offset throws even when no offset list is asked for, as
    // does a count of -1.
    EXPECT_THROW(ReadContainerHeader(ContainerInput(S,
                                                    {8, 'X', 'c', 'I', 'M', 'L', '3', '0', 0, 2, 0, 0, 0, 1, 0, 0, 0}),
                                     Count, nullptr),
                 EReadError);
    EXPECT_THROW(ReadContainerHeader(ContainerInput(S,
                                                    {8, 'X', 'c', 'I', 'M', 'L', '3', '0', 0, 0xFF, 0xFF, 0xFF, 0xFF}),
                                     Count, nullptr),
                 EReadError);
    std::vector<int32_t> None;
    // With no offset list, or an empty one, there is no item to load and the call returns false.
    EXPECT_FALSE(LoadContainerItemAt(&S, nullptr, 0, nullptr));
    EXPECT_FALSE(LoadContainerItemAt(&S, &None, 0, nullptr));
}
}
