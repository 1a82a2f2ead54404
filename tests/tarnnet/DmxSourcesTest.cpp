#include "tarnnet/DmxSources.h"

#include "tarnnet/Connections.h"
#include "tests/tarnnet/TarnnetTestSupport.h"

namespace {

// A connection that is the root of its own tree, so its areas have a root name.
class TRootedConnection : public TConnection {
    TARN_CLASS(TRootedConnection, TConnection)
public:
    TTarnObject* GetRoot() override { return this; }
};

class DmxSourcesTest : public TarnnetTest {
protected:
    // A connection named Name with Count input blocks.
    static TOwned<TConnection> Sender(const std::string& Name, int32_t Count)
    {
        TOwned<TConnection> Conn(New<TRootedConnection>());
        Conn->SetName(Name);
        Conn->SetInputBlockCount(Count, 0);
        return Conn;
    }
    // A connection named "Desk" with Count output blocks.
    static TOwned<TConnection> Receiver(int32_t Count)
    {
        TOwned<TConnection> Conn(New<TRootedConnection>());
        Conn->SetName("Desk");
        Conn->SetOutputBlockCount(Count, 0);
        return Conn;
    }
    static void AddRef(TDmxBlock* Block, const std::string& Node, const std::string& Source)
    {
        Block->Sources()->AddOrUpdateRef(-1, 1, TextSourceTimeout, 0, 512, 1, false, Node, Source, DmxBlockClassId);
    }
    static TDmxBlock* OutBlock(TConnection* Conn, int32_t Index) { return Conn->GetOutputArea()->GetBlock(Index); }
    static TDmxBlock* InBlock(TConnection* Conn, int32_t Index) { return Conn->GetInputArea()->GetBlock(Index); }
};

TEST_F(DmxSourcesTest, SourceTextSaysNoneOneOrMultiple)
{
    TOwned<TConnection> Desk = Receiver(1);
    TDmxBlock* Block = OutBlock(Desk.get(), 0);
    ASSERT_NE(Block->Sources(), nullptr);
    EXPECT_EQ(Block->Sources()->GetRefCount(), 0) << "a source list may be empty";
    EXPECT_EQ(Block->GetFieldText(FK_Special, 1, 0, 0), "No Source Defined");
    AddRef(Block, "Nd", "Src");
    EXPECT_EQ(Block->GetFieldText(FK_Special, 1, 0, 0), "Nd\\(Src)");
    AddRef(Block, "Nd", "Other");
    EXPECT_EQ(Block->GetFieldText(FK_Text, 1, 0, 0), "Multiple Sources");
}

TEST_F(DmxSourcesTest, ResolvingAnInputAreaBindsReferencesByNodeAndSourceName)
{
    TOwned<TConnection> Desk = Receiver(2);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.2");
    AddRef(OutBlock(Desk.get(), 1), "Elsewhere", "Node.DmxBlock.2");
    TOwned<TConnection> Node = Sender("Node", 2);
    ResolveDmxSources(Node->GetInputArea());

    TDeviceRef* Bound = OutBlock(Desk.get(), 0)->Sources()->GetRef(0);
    EXPECT_EQ(Bound->Source(), InBlock(Node.get(), 1));
    EXPECT_EQ(Bound->SourceClassId(), DmxBlockClassId);
    EXPECT_EQ(OutBlock(Desk.get(), 0)->GetFieldText(FK_Special, 1, 0, 0), "Node\\Node.DmxBlock.2");
    EXPECT_EQ(Bound->GetDisplayName(), "SourceRef: Node.DmxBlock.2");
    EXPECT_EQ(OutBlock(Desk.get(), 1)->Sources()->GetRef(0)->Source(), nullptr) << "another node";
}

TEST_F(DmxSourcesTest, ResolvingAnOutputAreaBindsItsReferencesToEveryInputArea)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.1");
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), nullptr);
    ResolveDmxSources(Desk->GetOutputArea());
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), InBlock(Node.get(), 0));
}

TEST_F(DmxSourcesTest, GrowingAnInputAreaBindsReferencesToItsNewBlocks)
{
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.3");
    TOwned<TConnection> Node = Sender("Node", 1);
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), nullptr);
    Node->SetInputBlockCount(3, 0);
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), InBlock(Node.get(), 2));
}

TEST_F(DmxSourcesTest, FreeingASourceBlockUnbindsEveryReferenceToIt)
{
    TOwned<TConnection> Node = Sender("Node", 2);
    TOwned<TConnection> Desk = Receiver(2);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.2");
    AddRef(OutBlock(Desk.get(), 1), "Node", "Node.DmxBlock.2");
    ResolveDmxSources(Desk->GetOutputArea());
    ASSERT_NE(OutBlock(Desk.get(), 1)->Sources()->GetRef(0)->Source(), nullptr);

    Node->SetInputBlockCount(1, 0);
    for (int32_t B = 0; B < 2; ++B) {
        TDeviceRef* Ref = OutBlock(Desk.get(), B)->Sources()->GetRef(0);
        EXPECT_EQ(Ref->Source(), nullptr);
        EXPECT_EQ(Ref->SourceClassId(), 0);
        EXPECT_EQ(Ref->GetFieldText(FK_Special, 1, 0, 0), "(Node.DmxBlock.2)");
    }
    // The same for a source whose whole connection goes.
    Node->SetInputBlockCount(2, 0);
    EXPECT_NE(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), nullptr);
    Node.reset();
    EXPECT_EQ(OutBlock(Desk.get(), 0)->Sources()->GetRef(0)->Source(), nullptr);
}

TEST_F(DmxSourcesTest, FindRefComparesSourceAndNodeExactly)
{
    TOwned<TConnection> Desk = Receiver(1);
    TAcnDevs* List = OutBlock(Desk.get(), 0)->Sources();
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    EXPECT_EQ(List->FindRef("Src", "Nd"), List->GetRef(0));
    EXPECT_EQ(List->FindRef("src", "Nd"), nullptr);
    EXPECT_EQ(List->FindRef("Src", ""), nullptr);
}

TEST_F(DmxSourcesTest, AddOrUpdateRefOverwritesTheReferenceAtTheIndexButKeepsItsTimeout)
{
    TOwned<TConnection> Desk = Receiver(1);
    TAcnDevs* List = OutBlock(Desk.get(), 0)->Sources();
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    TDeviceRef* Ref = List->GetRef(0);
    EXPECT_EQ(Ref->Timeout(), TextSourceTimeout);
    EXPECT_EQ(Ref->Patch(), 1);
    EXPECT_EQ(Ref->Start(), 1);
    EXPECT_EQ(Ref->Size(), 512);

    List->AddOrUpdateRef(0, 7, 0, 3, 100, 20, false, "N2", "S2", 0);
    EXPECT_EQ(List->GetRefCount(), 1);
    EXPECT_EQ(Ref->NodeName(), "N2");
    EXPECT_EQ(Ref->SourceName(), "S2");
    EXPECT_EQ(Ref->Patch(), 7);
    EXPECT_EQ(Ref->Priority(), 3);
    EXPECT_EQ(Ref->Size(), 100);
    EXPECT_EQ(Ref->Start(), 20);
    EXPECT_EQ(Ref->Timeout(), TextSourceTimeout);

    TClassArr Classes;
    EXPECT_EQ(List->GetSubClasses(Classes), 1);
    EXPECT_EQ(Classes, TClassArr{TDeviceRef::StaticClass()});
}

TEST_F(DmxSourcesTest, AReferenceStreamsItsNamesAndMergeValuesButNotItsBinding)
{
    TOwned<TConnection> Node = Sender("Node", 1);
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Node", "Node.DmxBlock.1");
    ResolveDmxSources(Desk->GetOutputArea());
    TDeviceRef* Ref = OutBlock(Desk.get(), 0)->Sources()->GetRef(0);
    ASSERT_NE(Ref->Source(), nullptr);
    Ref->StatusFlags = 0;
    Ref->DataChanges = 0;

    const TBytes Golden = LE32(420) + LongStr("") + LE32(0) + LE32(0) + LE16(1) + LE16(401) +
                          LongStr("Node.DmxBlock.1") + LongStr("Node") + LE16(1) + LE16(512) + LE16(0) +
                          TBytes{0xDF, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x3F} + EmptyCollection(16);
    EXPECT_EQ(Written(Ref), Golden);

    TOwned<TDeviceRef> Copy = ReadBack<TDeviceRef>(Golden);
    EXPECT_EQ(Copy->Source(), nullptr);
    EXPECT_EQ(Copy->NodeName(), "Node");
    EXPECT_EQ(Copy->SourceName(), "Node.DmxBlock.1");
    EXPECT_EQ(Copy->SourceClassId(), DmxBlockClassId);
    EXPECT_EQ(Copy->Timeout(), TextSourceTimeout);
}

TEST_F(DmxSourcesTest, SourceListsAndTheirReferencesRoundTripWithTheirArea)
{
    TOwned<TConnection> Desk = Receiver(1);
    AddRef(OutBlock(Desk.get(), 0), "Nd", "Src");
    TOwned<TDmxArea> Copy = ReadBack<TDmxArea>(Written(Desk->GetOutputArea()));
    TAcnDevs* List = Copy->GetBlock(0)->Sources();
    ASSERT_NE(List, nullptr);
    ASSERT_EQ(List->GetRefCount(), 1);
    EXPECT_EQ(List->GetRef(0)->NodeName(), "Nd");
    EXPECT_EQ(Copy->GetBlock(0)->GetFieldText(FK_Special, 1, 0, 0), "Nd\\(Src)");
}

} // namespace
