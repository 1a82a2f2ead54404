/*
 * Tests TSDrag, the drag of one object or cell, and TSDdragCollection, a list of objects dragged
 * together. TDragItem is a registered class whose instances can follow one reference field, count
 * update brackets as owner and refuse to let one named child be deleted. The fixture registers the
 * class once and hangs test objects under Root. A cell drag follows its reference to the object
 * named, while a list drag names its count and the class of its first object and, when not
 * accepted, frees the list but not the objects in it. DeleteAll removes what owners allow and
 * brackets long lists.
 */
#include "browser/Drag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ImageList.h"
#include "platform/core/Exceptions.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnObject.h"
#include "tests/browser/WatchedList.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

constexpr uint32_t DragItemClassId = 9401;

// A registered class with a reference field (FK_UniqueId, 7) that names Referred, and an
// owner that counts its update brackets and may refuse to let one child go.
class TDragItem : public TTarnObject {
    TARN_CLASS(TDragItem, TTarnObject)
public:
    TDragItem() { EnsureSubObjects(); }

    TTarnObject* Referred = nullptr;
    std::string Kept;
    int Begins = 0;
    int Ends = 0;

    // Only FK_UniqueId with id 7 resolves, to Referred, which may be null; other fields go to the
    // base.
    TTarnObject* ResolveReference(TSFieldKind FieldKind, uint32_t FieldId) override
    {
        if (FieldKind == FK_UniqueId && FieldId == 7)
            return Referred;
        return inherited::ResolveReference(FieldKind, FieldId);
    }
    int32_t GetImageIndex(int32_t, int32_t) override { return 12; }
    // Answers QC_NoDelete with 1 for the child whose stored name equals Kept, which the tests
    // expect to keep that child; with Kept empty nothing is refused.
    int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2) override
    {
        if (Code == QC_NoDelete && Obj && !Kept.empty() && Obj->GetStoredName() == Kept)
            return 1;
        return inherited::Query(Code, Obj, W1, W2);
    }
    // Begins and Ends count the update brackets that DeleteAll puts around its work on this owner.
    void BeginUpdate() override
    {
        ++Begins;
        inherited::BeginUpdate();
    }
    void EndUpdate() override
    {
        ++Ends;
        inherited::EndUpdate();
    }
};

class DragTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitTarnObject();
        // The class registry outlives each test, so the static flag lets registration run once per
        // process.
        static bool Registered = false;
        if (!Registered)
            RegisterSobjClass<TDragItem>(DragItemClassId, "Dimmer");
        Registered = true;
        Root.reset(Item("Root"));
    }

    TDragItem* Item(const std::string& Name, TTarnObject* Owner = nullptr)
    {
        auto* Obj = New<TDragItem>();
        Obj->SetName(Name);
        if (Owner)
            Owner->AddSubObject(Obj, false);
        return Obj;
    }
    // Makes Count children of Root named D0, D1 and so on, in order.
    std::vector<TTarnObject*> Children(int Count)
    {
        std::vector<TTarnObject*> Result;
        for (int I = 0; I < Count; ++I)
            Result.push_back(Item("D" + std::to_string(I), Root.get()));
        return Result;
    }

    TOwned<TDragItem> Root;
};

TEST_F(DragTest, DragOfACellCarriesTheObjectItsFieldRefersTo)
{
    TDragItem* Row = Item("Row", Root.get());
    TDragItem* Other = Item("Other", Root.get());
    // A plain cell carries its row and its own field. A reference cell carries the referred object
    // as its text field with id 0. A reference to nothing falls back to the row and the reference
    // field.
    struct {
        const char* Name;
        TTarnObject* Referred;
        TSFieldKind Kind;
        uint32_t Id;
        TTarnObject* Payload;
        TSFieldKind PayloadKind;
        uint32_t PayloadId;
    } Cases[] = {
        {"plain cell", nullptr, FK_Word, 0x00020001, Row, FK_Word, 0x00020001},
        {"reference cell", Other, FK_UniqueId, 7, Other, FK_Text, 0},
        {"reference to nothing", nullptr, FK_UniqueId, 7, Row, FK_UniqueId, 7},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Row->Referred = Case.Referred;
        TOwned<TSDrag> Drag(New<TSDrag>(Row, Case.Id, Case.Kind));
        EXPECT_EQ(Drag->Payload(), Case.Payload);
        EXPECT_EQ(Drag->FieldKind(), Case.PayloadKind);
        EXPECT_EQ(Drag->FieldId(), Case.PayloadId);
        EXPECT_EQ(Drag->ImageIndex(), 12);
        // The image index comes from GetImageIndex, which returns 12 for every TDragItem, and the
        // caption is the payload's display name.
        EXPECT_EQ(Drag->Caption(), Case.Payload->GetDisplayName());
    }
}

TEST_F(DragTest, DragImageShowsTheCaptionRightOfTheImageRoom)
{
    TOwned<TSDrag> Drag(New<TSDrag>(Item("Dimmer rack 3", Root.get()), 0, FK_Text));
    TDragImageList* Images = Drag->GetDragImages();
    ASSERT_TRUE(Images);
    EXPECT_EQ(Images->Count(), 1);
    TOwned<TBitmap> Measure(New<TBitmap>());
    Measure->Canvas()->Font()->SetStyle({fsBold});
    Measure->Canvas()->Font()->SetHeight(16);
    // The image is as wide as the caption in a bold font of height 16, plus 16 for the image room
    // left of it, and as tall as that text.
    EXPECT_EQ(Images->Width(), Measure->Canvas()->TextWidth("Dimmer rack 3") + 16);
    EXPECT_EQ(Images->Height(), Measure->Canvas()->TextHeight("Dimmer rack 3"));
}

TEST_F(DragTest, DragInfoCarriesTheDropModeAndTheDraggedField)
{
    TOwned<TSDrag> Drag(New<TSDrag>(Item("Row", Root.get()), 0x00030002, FK_Byte));
    TDropInfo Info;
    // The value handed to GetDragInfo comes back as PassedUp; the field kind and id are those the
    // drag was built with.
    Drag->GetDragInfo(3, Info);
    EXPECT_EQ(Info.PassedUp, 3);
    EXPECT_EQ(Info.FieldKind, FK_Byte);
    EXPECT_EQ(Info.FieldId, 0x00030002u);
}

TEST_F(DragTest, ADragWithoutObjectIsAnAssertionFailure)
{
    TOwned<TSDdragCollection> Empty(New<TSDdragCollection>());
    struct {
        const char* Name;
        std::function<void()> Make;
        int Line;
    } Cases[] = {
        {"no object", [] { New<TSDrag>(static_cast<TTarnObject*>(nullptr), 0, FK_Text); }, 107},
        {"empty list", [&] { New<TSDrag>(Empty.get()); }, 131},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each construction must throw EAssertionFailed with the expected path and line; any other
        // exception escapes the catch and fails the test.
        try {
            Case.Make();
            ADD_FAILURE() << "no assertion";
        } catch (const EAssertionFailed& E) {
            EXPECT_EQ(E.Path(), "basic\\Drag");
            EXPECT_EQ(E.Line(), Case.Line);
        }
    }
}

TEST_F(DragTest, ListNamesItsCountAndTheClassOfItsFirstObject)
{
    TOwned<TSDdragCollection> List(New<TSDdragCollection>(Children(3)));
    // Three D children give ItemClassId 9401 and the name "Collection of 3 Dimmers", built from
    // the name "Dimmer" registered in SetUp.
    EXPECT_EQ(List->ItemClassId, DragItemClassId);
    EXPECT_EQ(List->GetDisplayName(), "Collection of 3 Dimmers");
    EXPECT_EQ(List->GetFieldText(FK_Text, 0, 0, 0), "Collection of 3 Dimmers");
    EXPECT_TRUE(List->IsFreeStanding());
    TOwned<TSDrag> Drag(New<TSDrag>(List.get()));
    EXPECT_EQ(Drag->Payload(), List.get());
    // A list drag has no image (-1) and carries its own text field with id 0.
    EXPECT_EQ(Drag->ImageIndex(), -1);
    EXPECT_EQ(Drag->FieldKind(), FK_Text);
    EXPECT_EQ(Drag->FieldId(), 0u);
    EXPECT_EQ(Drag->Caption(), "Collection of 3 Dimmers");
}

TEST_F(DragTest, UnacceptedDragFreesItsListButNoListedObject)
{
    for (bool Accepted : {false, true}) {
        SCOPED_TRACE(Accepted ? "accepted" : "not accepted");
        std::vector<TTarnObject*> Objects = Children(2);
        bool Freed = false;
        // TWatchedList sets *Freed when it is freed, so the test sees whether Finished freed it.
        // After an accepted drag the test frees the list itself, and the children keep their names
        // and their owner either way.
        auto* List = New<TWatchedList>(Objects);
        List->Freed = &Freed;
        auto* Drag = New<TSDrag>(List);
        Drag->Finished(nullptr, 0, 0, Accepted);
        EXPECT_EQ(Freed, !Accepted);
        EXPECT_EQ(Objects[0]->GetStoredName(), "D0");
        EXPECT_EQ(Objects[1]->Owner(), Root.get());
        if (!Freed)
            List->Free();
        Root->ClearSubObjects();
    }
}

TEST_F(DragTest, DeleteAllRemovesEveryListedObjectBracketingLongLists)
{
    struct {
        int Count;
        int Brackets;
    } Cases[] = {{2, 0}, {10, 0}, {11, 1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Count);
        Root->Begins = Root->Ends = 0;
        TOwned<TSDdragCollection> List(New<TSDdragCollection>(Children(Case.Count)));
        Item("Unlisted", Root.get());
        EXPECT_TRUE(List->CanDeleteAll());
        List->DeleteAll(false);
        EXPECT_EQ(Root->GetSubCount(), 1);
        EXPECT_EQ(Root->Begins, Case.Brackets);
        EXPECT_EQ(Root->Ends, Case.Brackets);
        Root->ClearSubObjects();
    }
}

TEST_F(DragTest, DeleteAllLeavesWhatItsOwnerKeeps)
{
    TOwned<TSDdragCollection> List(New<TSDdragCollection>(Children(3)));
    // Refusing D1 makes CanDeleteAll false, yet DeleteAll still removes D0 and D2, leaving only
    // D1.
    Root->Kept = "D1";
    EXPECT_FALSE(List->CanDeleteAll());
    List->DeleteAll(false);
    ASSERT_EQ(Root->GetSubCount(), 1);
    EXPECT_EQ(Root->GetSubObject(0)->GetStoredName(), "D1");
}

TEST_F(DragTest, ObjectWithoutOwnerCannotBeDeleted)
{
    // Loose has no owner, so CanDeleteAll is false and DeleteAll leaves it; TOwned frees it at the
    // end.
    TOwned<TDragItem> Loose(Item("Loose"));
    TOwned<TSDdragCollection> List(New<TSDdragCollection>(std::vector<TTarnObject*>{Loose.get()}));
    EXPECT_FALSE(List->CanDeleteAll());
    List->DeleteAll(false);
    EXPECT_EQ(Loose->GetStoredName(), "Loose");
}

TEST_F(DragTest, DeleteAllOfAnObjectListedWithItsOwnerDeletesBothOnce)
{
    // In either order, deleting Parent takes Child and Grandchild with it, and the listed Child is
    // not deleted a second time, so Root ends empty.
    for (bool OwnerFirst : {true, false}) {
        SCOPED_TRACE(OwnerFirst ? "owner first" : "child first");
        TDragItem* Parent = Item("Parent", Root.get());
        TDragItem* Child = Item("Child", Parent);
        Item("Grandchild", Child);
        std::vector<TTarnObject*> Objects{Parent, Child};
        if (!OwnerFirst)
            std::swap(Objects[0], Objects[1]);
        TOwned<TSDdragCollection> List(New<TSDdragCollection>(Objects));
        List->DeleteAll(false);
        EXPECT_EQ(Root->GetSubCount(), 0);
    }
}

TEST_F(DragTest, DeleteAllNeverRestsOnTheUserInterfaceThread)
{
    // Resting 2 ms after each of 200 deletions would take 400 ms.
    TOwned<TSDdragCollection> List(New<TSDdragCollection>(Children(200)));
    const auto Start = std::chrono::steady_clock::now();
    // With true passed, all 200 deletions must leave Root empty in under 200 ms.
    List->DeleteAll(true);
    const auto Spent = std::chrono::steady_clock::now() - Start;
    EXPECT_EQ(Root->GetSubCount(), 0);
    EXPECT_LT(Spent, std::chrono::milliseconds(200));
}

}  // namespace
