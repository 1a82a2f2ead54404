/*
 * Tests the root of the Ethernet KEL boxes and the boxes under it, driving them through the
 * fixture's capture socket, fake clock and helpers. A test builds status replies or announcements
 * from TReplyFields, feeds them to the root through Hear, HandleReply, HandleAnnouncement or
 * queued datagrams read by ReplyReceived, then checks the listed boxes, their fields and columns,
 * and the exact bytes the capture socket recorded in Sent(). Discovery, commands, port edits, the
 * field and column protocol, the Set IP dialog, TarnBoxes.def files and DMX pool traffic each get
 * a group of cases. Tests that need a root of their own make one with CreateKelBoxes, open it on a
 * fresh TCaptureSocket, often disable its poll timer so polls do not add to what was sent, and
 * free it at the end.
 */
#include "kelbox/KelBoxes.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/IniFile.h"
#include "platform/UtilWindow.h"
#include "platform/core/FilePaths.h"
#include "platform/core/StringList.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/TarnMenus.h"
#include "tests/kelbox/KelBoxesFixture.h"
#include "tests/support/FreedMemory.h"

namespace {

using namespace keltest;

// A second MAC, distinct from the sample replies' 02:4B:45:10:00:01, for announced boxes and for
// replies that must make or find a different box.
constexpr TKelMac OtherMac{0x02, 0x4B, 0x45, 0x20, 0x00, 0x07};

// Builds the expected hex of a name's characters by viewing the string's bytes as uint8_t and
// passing them to HexText, so golden command strings can embed a name without writing its hex by
// hand.
std::string HexOfChars(const std::string& S)
{
    return HexText(std::span(reinterpret_cast<const uint8_t*>(S.data()), S.size()));
}

// ---- The root ----

TEST_F(KelBoxesTest, RootOpensItsSocketsAndTimer)
{
    EXPECT_EQ(Root->GetStoredName(), "Ethernet Tarnboxes");
    EXPECT_FALSE(Root->InitFailed());
    EXPECT_EQ(Root->CmdSocket(), Socket);
    EXPECT_EQ(Socket->ListenCalls, 1);
    EXPECT_EQ(Socket->LocalPort(), "37895");
    EXPECT_EQ(Socket->Port(), "37895");
    EXPECT_EQ(Socket->Proto(), "udp");
    EXPECT_EQ(Socket->Addr(), "0.0.0.0");
    EXPECT_TRUE(Socket->ReuseAddr());
    EXPECT_TRUE(Socket->MultiCast());
    EXPECT_EQ(Socket->MultiCastAddrStr(), "237.1.1.1");
    // ASSERT rather than EXPECT, because the following lines dereference the announce socket.
    ASSERT_TRUE(Root->AnnounceSocket());
    EXPECT_EQ(Root->AnnounceSocket()->LocalPort(), "57923");
    EXPECT_EQ(Root->AnnounceSocket()->MultiCastAddrStr(), "237.1.1.2");
    EXPECT_EQ(Root->AnnounceSocket()->State(), wsConnected);
    // The poll timer fires once a second, and both sockets get the same receive buffer size.
    EXPECT_EQ(Root->PollTimerObject()->Interval(), 1000u);
    EXPECT_EQ(Socket->ReceiveBufferSize(), KelSocketReceiveBuffer);
    EXPECT_EQ(Root->AnnounceSocket()->ReceiveBufferSize(), KelSocketReceiveBuffer);
}

TEST_F(KelBoxesTest, BoxClassesAreRegistered)
{
    // Boxes and the root register distinct class ids, 603 and 604; an entry made from an
    // announcement alone has class id 0.
    TKelBox* Box = HearTwoPortBox();
    EXPECT_EQ(Box->ClassId(), 603u);
    EXPECT_EQ(Root->ClassId(), 604u);
    Root->HandleAnnouncement(Announcement(OtherMac, "New Box", 1, 44), BoxAddress);
    // Index 1, because the box heard first sits at index 0 and the announced entry is added after
    // it.
    EXPECT_EQ(Root->GetSubObject(1)->ClassId(), 0u);
}

TEST_F(KelBoxesTest, ACommandSocketThatDoesNotOpenRenamesTheRootAndOpensNothingElse)
{
    // CreateKelBoxes(false) gives a root without the test boxes; a capture socket made with false
    // does not open.
    TKelBoxes* Other = CreateKelBoxes(false);
    Other->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(New<TCaptureSocket>(false)));
    EXPECT_TRUE(Other->InitFailed());
    // A failed opening shows itself in the stored name, and neither the announce socket nor the
    // poll timer is created.
    EXPECT_EQ(Other->GetStoredName(), "Ethernet Tarnboxes, initialization failed");
    EXPECT_EQ(Other->AnnounceSocket(), nullptr);
    EXPECT_EQ(Other->PollTimerObject(), nullptr);
    FreeObject(Other);
}

TEST_F(KelBoxesTest, ARetryThatOpensClearsTheFailure)
{
    // The first call fails; the second, with a socket that opens, must clear the failure flag,
    // restore the plain name and create the announce socket and timer that the failed call
    // skipped.
    TKelBoxes* Other = CreateKelBoxes(false);
    Other->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(New<TCaptureSocket>(false)));
    ASSERT_TRUE(Other->InitFailed());
    auto* Opening = New<TCaptureSocket>();
    Other->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(Opening));
    EXPECT_FALSE(Other->InitFailed());
    EXPECT_EQ(Other->GetStoredName(), "Ethernet Tarnboxes");
    EXPECT_EQ(Other->CmdSocket(), Opening);
    ASSERT_NE(Other->AnnounceSocket(), nullptr);
    EXPECT_EQ(Other->AnnounceSocket()->State(), wsConnected);
    EXPECT_NE(Other->PollTimerObject(), nullptr);
    FreeObject(Other);
}

TEST_F(KelBoxesTest, AnOpenSocketIsUsedAsItIs)
{
    // A socket already listening is not listened again: ListenCalls stays at the one call made
    // here, its port is not changed to 37895, and no data handler is attached to it.
    TKelBoxes* Other = CreateKelBoxes(false);
    auto* Open = New<TCaptureSocket>();
    Open->Listen();
    Other->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(Open));
    EXPECT_EQ(Open->ListenCalls, 1);
    EXPECT_NE(Open->LocalPort(), "37895");
    EXPECT_FALSE(Open->OnDataAvailable);
    FreeObject(Other);
}

TEST_F(KelBoxesTest, TestSwitchAddsTwoDummyBoxesThatNeverSendPorts)
{
    // With the test switch on, the root lists two dummy boxes named after their model and an
    // all-zero short MAC, one with 2 ports and one with 8.
    TKelBoxes* Test = CreateKelBoxes(true);
    auto* Sending = New<TCaptureSocket>();
    Test->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(Sending));
    // Disabled so polls cannot reach Sending; the empty Sent below then shows that the dummy box
    // itself sent nothing.
    Test->PollTimerObject()->SetEnabled(false);
    ASSERT_EQ(Test->GetSubCount(), 2);
    auto* Two = dynamic_cast<TKelBox*>(Test->GetSubObject(0));
    auto* Eight = dynamic_cast<TKelBox*>(Test->GetSubObject(1));
    ASSERT_TRUE(Two && Eight);
    EXPECT_EQ(Two->GetStoredName(), "KEL2-10-00:00:00");
    EXPECT_EQ(Eight->GetStoredName(), "KEL8-00:00:00");
    EXPECT_EQ(Two->PortCount(), 2);
    EXPECT_EQ(Eight->PortCount(), 8);
    EXPECT_TRUE(Two->Dummy() && Eight->Dummy());
    EXPECT_FALSE(Two->IsDetected());

    // A dummy box keeps the edit locally, so the getter returns it at once, yet no SetPorts
    // command leaves.
    Eight->SetPortMode(7, KPM_DmxOut);
    EXPECT_EQ(Eight->GetPortMode(7), KPM_DmxOut);
    EXPECT_TRUE(Sending->Sent.empty());
    FreeObject(Test);
}

TEST_F(KelBoxesTest, RootAnswersItsQueries)
{
    // Both queries answer 1, so the root can be neither deleted nor edited, and it has no state
    // image (index -1).
    EXPECT_EQ(Root->Query(QC_NoDelete, nullptr, 0, 0), 1);
    EXPECT_EQ(Root->Query(QC_NoEdit, nullptr, 0, 0), 1);
    EXPECT_EQ(Root->GetStateIndex(), -1);
    uint16_t Min = 9, Max = 9;
    bool Out = false;
    // With false and 32766 the call succeeds, sets Max to 32766 and sets the out flag; with true
    // and 256 it fails and gives the range 0..255 with the flag cleared.
    EXPECT_TRUE(Root->GetNumberRange(false, 32766, Min, Max, Out));
    EXPECT_EQ(Max, 32766);
    EXPECT_TRUE(Out);
    EXPECT_FALSE(Root->GetNumberRange(true, 256, Min, Max, Out));
    EXPECT_EQ(Min, 0);
    EXPECT_EQ(Max, 255);
    EXPECT_FALSE(Out);
}

// ---- Discovery ----

TEST_F(KelBoxesTest, StatusReplyListsTheBoxWithWhatItReports)
{
    // OnNewBox is called with the box the reply created, before Hear returns it.
    TCustomKelBox* Announced = nullptr;
    Root->OnNewBox = [&](TCustomKelBox* Box) { Announced = Box; };
    TReplyFields F = SampleReplyFields(2);
    TKelBox* Box = Hear(F);
    ASSERT_TRUE(Box);
    EXPECT_EQ(Announced, Box);
    EXPECT_EQ(Root->GetSubCount(), 1);
    EXPECT_EQ(Box->Model(), KM_Kel2_10);
    EXPECT_EQ(Box->GetStoredName(), "Stage Left");
    EXPECT_EQ(Box->GetIpText(), "127.0.0.2");
    EXPECT_EQ(Box->GetMacText(), "02:4B:45:10:00:01");
    // MacText keeps only the last three MAC bytes, which the display and net names use; GetMacText
    // gives all six.
    EXPECT_EQ(Box->MacText(), "10:00:01");
    EXPECT_EQ(Box->GetFirmwareText(), "1.5.8.0");
    EXPECT_EQ(Box->ConfiguredIp(), F.ConfiguredIp);
    EXPECT_EQ(Box->NetMask(), F.NetMask);
    EXPECT_EQ(Box->DhcpIndex(), 4);
    EXPECT_EQ(Box->Leds(), 1);
    EXPECT_EQ(Box->WebAdminDisabled(), 1);
    EXPECT_EQ(Box->SaveChangesPending(), 1);
    EXPECT_EQ(Box->DebugValue(), 0xBEEF);
    EXPECT_TRUE(Box->Open());
    EXPECT_TRUE(Box->IsDetected());
    EXPECT_TRUE(Box->ConfigReceived());
    EXPECT_TRUE(Root->IsDetected());
    // A fresh reply fills both copies of each port record: Reported from the box and Edited as the
    // starting point for edits.
    EXPECT_EQ(Box->PortEntry(1)->Reported, F.Ports[1]);
    EXPECT_EQ(Box->PortEntry(1)->Edited, F.Ports[1]);
    // The display name joins model, stored name, short MAC and IP; the net name is model and short
    // MAC, e.g. KEL2-10-10:00:01.
    EXPECT_EQ(Box->GetDisplayName(), "KEL2-10 Stage Left (10:00:01 127.0.0.2)");
    EXPECT_EQ(Box->GetNetName(), "KEL2-10-10:00:01");
    // Exactly one insert notice for the new box, and at least one data change.
    EXPECT_EQ(Count(OM_IamInserted, Box), 1);
    EXPECT_GE(Count(OM_DataChanged, Box), 1);
}

// What the root makes of a reply of each length.
TEST_F(KelBoxesTest, RepliesOfEveryLength)
{
    // One row per truncated reply: its opcode (1 for two ports, 101 for eight), its length after
    // resizing, and whether the box is listed, has its configuration and takes the reply's name.
    struct {
        uint16_t Opcode;
        size_t Length;
        bool Listed;
        bool Configured;
        bool Named;
    } Cases[] = {
        {1, 1, false, false, false},   {1, 2, false, false, false},   {1, 7, false, false, false},
        {1, 8, true, false, false},    {1, 129, true, false, false},  {1, 130, true, true, false},
        {1, 150, true, true, false},   {1, 162, true, true, false},   {1, 163, true, true, true},
        {1, 236, true, true, true},    {1, 237, true, true, true},    {1, 2048, true, true, true},
        {101, 129, true, false, false}, {101, 130, true, false, false}, {101, 483, true, false, false},
        {101, 484, true, true, false}, {101, 590, true, true, true},  {101, 591, true, true, true},
        {101, 2048, true, true, true},
    };
    // Opcode 1 lists a box from 8 bytes, takes the port records from 130 and the name from 163;
    // opcode 101 lists from 8 bytes too but takes records only from 484 and the name from 590.
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "opcode " << C.Opcode << ", " << C.Length << " bytes");
        // A fresh root per case, so a box listed by one length cannot answer for the next.
        TKelBoxes* Fresh = CreateKelBoxes(false);
        TReplyFields F = SampleReplyFields(C.Opcode == 1 ? 2 : 8);
        auto D = StatusReply(C.Opcode, F);
        // resize cuts the built reply to the case length, or pads it with zero bytes for the
        // 2048-byte cases.
        D.resize(C.Length);
        Fresh->HandleReply(D, BoxAddress);
        ASSERT_EQ(Fresh->GetSubCount(), C.Listed ? 1 : 0);
        if (C.Listed) {
            auto* Box = dynamic_cast<TKelBox*>(Fresh->GetSubObject(0));
            ASSERT_TRUE(Box);
            EXPECT_TRUE(Box->Open());
            EXPECT_EQ(Box->ConfigReceived(), C.Configured);
            EXPECT_EQ(Box->PortCount(), C.Opcode == 1 ? 2 : 8);
            // Without the name field the box is named by its net name, e.g. KEL2-10-10:00:01.
            EXPECT_EQ(Box->GetStoredName(), C.Named ? F.Name : Box->GetNetName());
            EXPECT_EQ(Box->GetPortUniverse(1), C.Configured ? F.Ports[1].Universe() : 0);
            // The root counts as detected once any reply of 130 bytes or more arrives, even an
            // opcode 101 reply too short for its eight records.
            EXPECT_EQ(Fresh->IsDetected(), C.Length >= 130);
        }
        FreeObject(Fresh);
    }
}

TEST_F(KelBoxesTest, ShortReplyOrZeroMacListsNoBox)
{
    TReplyFields F = SampleReplyFields(2);
    // Replies of 0, 1, 2 and 7 bytes are all below the 8 bytes a box needs.
    for (size_t Length : {0, 1, 2, 7}) {
        auto D = StatusReply(KO_Status, F);
        D.resize(Length);
        Root->HandleReply(D, BoxAddress);
    }
    // An all-zero MAC is refused for replies and announcements alike.
    F.Mac = {};
    Root->HandleReply(StatusReply(KO_Status, F), BoxAddress);
    Root->HandleAnnouncement(Announcement(TKelMac{}, "Ghost", 1, 44), BoxAddress);
    // The announcement with length 11 is too short, and the one whose third argument is 2 is of
    // another kind; neither lists a box.
    Root->HandleAnnouncement(Announcement(OtherMac, "Short", 1, 11), BoxAddress);
    Root->HandleAnnouncement(Announcement(OtherMac, "Other kind", 2, 44), BoxAddress);
    EXPECT_EQ(Root->GetSubCount(), 0);
}

TEST_F(KelBoxesTest, ALaterReplyWithoutTheTailKeepsWhatTheBoxHad)
{
    // The later reply changes the name, configured IP, LEDs, firmware and port 0 universe, but at
    // 150 bytes it carries only the records and firmware.
    TReplyFields F = SampleReplyFields(2);
    TKelBox* Box = Hear(F);
    TReplyFields Later = F;
    Later.Name = "Renamed";
    Later.ConfiguredIp = IpOfOctets(10, 0, 0, 1);
    Later.Leds = 0;
    Later.Firmware = KelFirmware(1, 5, 9, 0);
    Later.Ports[0].SetUniverse(77);
    // An edit made before the short reply: the records the reply brings overwrite Edited, so the
    // pending edit is lost.
    Box->SetPortMode(1, KPM_DmxIn);
    ASSERT_TRUE(Box->PortEditsPending());
    Hear(Later, KO_Status, BoxAddress, 150);
    EXPECT_EQ(Box->GetPortUniverse(0), 77);
    EXPECT_FALSE(Box->PortEditsPending()) << "the records drop the edit not yet reported";
    // Port 1's edited record is back to the reported one, without the DmxIn mode set above.
    EXPECT_EQ(Box->PortEntry(1)->Edited, F.Ports[1]);
    EXPECT_EQ(Box->GetFirmwareText(), "1.5.9.0");
    // The name, configured IP, LEDs and debug value lie beyond 150 bytes and keep the first
    // reply's values.
    EXPECT_EQ(Box->GetStoredName(), "Stage Left");
    EXPECT_EQ(Box->ConfiguredIp(), F.ConfiguredIp);
    EXPECT_EQ(Box->Leds(), 1);
    EXPECT_EQ(Box->DebugValue(), 0xBEEF);
}

TEST_F(KelBoxesTest, AReplyThatChangesOnlyTheFirmwareIsAChangeShown)
{
    TReplyFields F = SampleReplyFields(2);
    TKelBox* Box = Hear(F);
    int Changes = 0;
    Box->OnChange = [&](TObject*) { ++Changes; };
    // Cleared so that Count sees only the notices from the second reply.
    Notices.clear();
    F.Firmware = KelFirmware(1, 5, 9, 0);
    Hear(F);
    EXPECT_EQ(Box->GetFirmwareText(), "1.5.9.0");
    // A firmware change alone is enough for one OnChange call and one data change notice.
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Count(OM_DataChanged, Box), 1);
}

TEST_F(KelBoxesTest, RepliesFromOneMacMakeOneBoxAtTheLastSendersAddress)
{
    TReplyFields F = SampleReplyFields(2);
    TKelBox* Box = Hear(F);
    // Same MAC from a new address: no second box; the box moves to the last sender's address.
    Hear(F, KO_Status, IpOfOctets(127, 0, 0, 9));
    EXPECT_EQ(Root->GetSubCount(), 1);
    EXPECT_EQ(Box->GetIpText(), "127.0.0.9");
}

TEST_F(KelBoxesTest, AnnouncedBoxIsReplacedInPlaceByItsFirstReply)
{
    TReplyFields First = SampleReplyFields(2);
    Hear(First);
    Root->HandleAnnouncement(Announcement(OtherMac, "New Box", 1, 44), IpOfOctets(127, 0, 0, 7));
    TReplyFields Third = SampleReplyFields(2);
    Third.Mac = {0x02, 0x4B, 0x45, 0x10, 0x00, 0x03};
    Hear(Third);
    ASSERT_EQ(Root->GetSubCount(), 3);
    auto* Announced = dynamic_cast<TCustomKelBox*>(Root->GetSubObject(1));
    ASSERT_TRUE(Announced);
    // The announced entry is a plain TCustomKelBox with no model and no ports, yet open, and
    // showing the MAC and IP it was announced from.
    EXPECT_FALSE(Is<TKelBox>(Announced));
    EXPECT_EQ(Announced->Model(), KM_Uninitialized);
    EXPECT_EQ(Announced->PortCount(), 0);
    EXPECT_EQ(Announced->GetStoredName(), "New Box");
    EXPECT_TRUE(Announced->Open());
    EXPECT_EQ(Announced->GetFieldText(FK_Special, KF_Mac, 0, 0), "02:4B:45:20:00:07");
    EXPECT_EQ(Announced->GetFieldText(FK_Special, KF_Ip, 0, 0), "127.0.0.7");

    TReplyFields Reply = SampleReplyFields(2);
    Reply.Mac = OtherMac;
    Reply.Name = "Configured";
    Notices.clear();
    // The first status reply from the announced MAC replaces the entry at the same index with a
    // full TKelBox, which is inserted once and leaves the box at index 2 where it was.
    Hear(Reply, KO_Status, IpOfOctets(127, 0, 0, 7));
    ASSERT_EQ(Root->GetSubCount(), 3);
    TKelBox* Replaced = BoxAt(1);
    ASSERT_TRUE(Replaced);
    EXPECT_EQ(Replaced->Model(), KM_Kel2_10_100);
    EXPECT_EQ(Replaced->GetStoredName(), "Configured");
    EXPECT_TRUE(Replaced->ConfigReceived());
    EXPECT_EQ(Count(OM_IamInserted, Replaced), 1);
    EXPECT_EQ(BoxAt(2)->Mac(), Third.Mac);
}

TEST_F(KelBoxesTest, AnnouncedBoxAnsweringWithEightPortsBecomesAKel8)
{
    // An announced entry answered by an 8-port reply becomes a KEL8 with all eight records.
    Root->HandleAnnouncement(Announcement(OtherMac, "New Box", 1, 44), BoxAddress);
    TReplyFields Reply = SampleReplyFields(8);
    Reply.Mac = OtherMac;
    Hear(Reply, KO_Status8);
    TKelBox* Box = BoxAt(0);
    ASSERT_TRUE(Box);
    EXPECT_EQ(Box->Model(), KM_Kel8);
    EXPECT_EQ(Box->PortCount(), 8);
    EXPECT_EQ(Box->PortEntry(7)->Reported, Reply.Ports[7]);
}

TEST_F(KelBoxesTest, ModelFollowsTheReplyOfAKnownBox)
{
    TReplyFields Two = SampleReplyFields(2);
    TKelBox* Box = Hear(Two);
    ASSERT_EQ(Box->PortCount(), 2);

    // An 8-port reply too short for its records leaves the box as it was: its records are
    // never taken from the tail of another layout.
    TReplyFields Eight = SampleReplyFields(8);
    Eight.Mac = Two.Mac;
    // 237 bytes is well short of the 484 an 8-port reply needs for its records.
    Hear(Eight, KO_Status8, BoxAddress, 237);
    EXPECT_EQ(Box->Model(), KM_Kel2_10);
    EXPECT_EQ(Box->PortEntry(1)->Reported, Two.Ports[1]);

    // A full 8-port reply turns the known box into a KEL8; its net name follows the model.
    Hear(Eight, KO_Status8);
    EXPECT_EQ(Box->Model(), KM_Kel8);
    EXPECT_EQ(Box->PortCount(), 8);
    EXPECT_EQ(Box->PortEntry(7)->Reported, Eight.Ports[7]);
    EXPECT_EQ(Box->GetNetName(), "KEL8-10:00:01");

    // A two-port reply turns it back, still as one box.
    Hear(Two);
    EXPECT_EQ(Box->Model(), KM_Kel2_10);
    EXPECT_EQ(Box->PortCount(), 2);
    EXPECT_EQ(Box->PortEntry(0)->Reported, Two.Ports[0]);
    EXPECT_EQ(Root->GetSubCount(), 1);
}

// Kinds beyond the three datagram kinds name the model of the new box.
TEST_F(KelBoxesTest, AKindThatNamesAModelMakesABoxOfThatModel)
{
    // FindOrCreateBox with a model kind creates a TKelBox of that model, named from the optional
    // name.
    TCustomKelBox* Made = Root->FindOrCreateBox(KM_Kel2_10_100, std::string("Rack"), true, OtherMac, BoxAddress);
    auto* Box = dynamic_cast<TKelBox*>(Made);
    ASSERT_TRUE(Box);
    EXPECT_EQ(Box->Model(), KM_Kel2_10_100);
    EXPECT_EQ(Box->PortCount(), 2);
    EXPECT_EQ(Box->GetStoredName(), "Rack");

    // An announced entry is replaced only by a status reply's kind.
    const TKelMac AnnouncedMac{0x02, 0x4B, 0x45, 0x20, 0x00, 0x08};
    Root->HandleAnnouncement(Announcement(AnnouncedMac, "New Box", 1, 44), BoxAddress);
    // The announced entry is found by its MAC with kind KM_Kel2_10 and false, and again with
    // KM_Kel2_10_100 and true; neither call replaces it, so its model stays KM_Uninitialized.
    TCustomKelBox* Announced = Root->FindOrCreateBox(KM_Kel2_10, std::nullopt, false, AnnouncedMac, BoxAddress);
    ASSERT_TRUE(Announced);
    EXPECT_EQ(Root->FindOrCreateBox(KM_Kel2_10_100, std::nullopt, true, AnnouncedMac, BoxAddress), Announced);
    EXPECT_EQ(Announced->Model(), KM_Uninitialized);
}

TEST_F(KelBoxesTest, PredefinedBoxIsFoundByItsAddressAndTakesTheIdentity)
{
    // A predefined box starts with no MAC and no reply, named by model and zero short MAC, with
    // two output blocks.
    TKelBox* Predefined = Root->AddPredefinedBox();
    Root->SetBoxIp(Predefined, "127.0.0.5");
    EXPECT_TRUE(Predefined->Predefined());
    EXPECT_FALSE(Predefined->IsDetected());
    EXPECT_EQ(Predefined->GetStoredName(), "KEL2-10-00:00:00");
    ASSERT_TRUE(Predefined->GetOutputArea());
    EXPECT_EQ(Predefined->GetOutputArea()->GetBlockCount(), 2);

    TReplyFields Reply = SampleReplyFields(8);
    // An 8-port reply from the predefined box's address finds that box instead of listing a new
    // one; the box takes the reply's MAC, name and model.
    TKelBox* Heard = Hear(Reply, KO_Status8, IpOfOctets(127, 0, 0, 5));
    EXPECT_EQ(Heard, Predefined);
    EXPECT_EQ(Root->GetSubCount(), 1);
    EXPECT_EQ(Predefined->Mac(), Reply.Mac);
    EXPECT_EQ(Predefined->GetStoredName(), "Stage Left");
    EXPECT_TRUE(Predefined->IsDetected());
    EXPECT_EQ(Predefined->Model(), KM_Kel8);
    EXPECT_EQ(Predefined->PortEntry(7)->Reported, Reply.Ports[7]);
}

TEST_F(KelBoxesTest, ReplyArrivingWhileOneIsProcessedOnlyMarksTheBoxOpen)
{
    TReplyFields F = SampleReplyFields(2);
    TKelBox* Box = Hear(F);
    TReplyFields Nested = F;
    Nested.Name = "Nested";
    TReplyFields Outer = F;
    Outer.Name = "Outer";
    int Calls = 0;
    // The first OnChange, raised while the Outer reply is being handled, feeds in a Nested reply;
    // that nested reply only marks the box open, so the name stays Outer.
    Box->OnChange = [&](TObject*) {
        if (++Calls == 1)
            Root->HandleReply(StatusReply(KO_Status, Nested), BoxAddress);
    };
    Hear(Outer);
    EXPECT_EQ(Box->GetStoredName(), "Outer");
    Box->OnChange = nullptr;
    // Once no reply is being handled, the same Nested reply is applied in full.
    Hear(Nested);
    EXPECT_EQ(Box->GetStoredName(), "Nested");
}

TEST_F(KelBoxesTest, RootReadsEveryQueuedDatagramAndNeverOneInsideAnother)
{
    // The command socket is set so one data event does not make it loop on its own; the root does
    // the reading.
    EXPECT_TRUE(Socket->ComponentOptions().Contains(wsoNoReceiveLoop));
    TReplyFields F = SampleReplyFields(2);
    // Three boxes, each followed by an empty datagram that must be read and skipped.
    for (uint8_t Box = 1; Box <= 3; ++Box) {
        F.Mac[5] = Box;
        Socket->Incoming.push_back({StatusReply(KO_Status, F), BoxAddress});
        Socket->Incoming.push_back({{}, BoxAddress});
    }
    size_t ReadInside = 0;
    // A read started from inside the OnNewBox handler must take nothing off the queue; ReadInside
    // counts what it would have taken.
    Root->OnNewBox = [&](TCustomKelBox*) {
        const size_t Before = Socket->Incoming.size();
        Root->ReplyReceived(Socket);
        ReadInside += Before - Socket->Incoming.size();
    };
    // The outer read takes all six datagrams: three boxes, three empty ones, and nothing left
    // queued.
    Root->ReplyReceived(Socket);
    EXPECT_EQ(Root->GetSubCount(), 3);
    EXPECT_EQ(ReadInside, 0u);
    EXPECT_TRUE(Socket->Incoming.empty());
}

TEST_F(KelBoxesTest, ReadingThatFindsNothingMoreQueuedAfterOneDatagramTriesNoOtherRead)
{
    Socket->Incoming.push_back({StatusReply(KO_Status, SampleReplyFields(2)), BoxAddress});
    Root->ReplyReceived(Socket);
    EXPECT_EQ(Root->GetSubCount(), 1);
    // One datagram queued gives exactly one read: the reading stops when nothing more is queued
    // instead of trying again.
    EXPECT_EQ(Socket->Reads, 1);
}

// A reading that has held the message loop for its turn lets the pending messages through,
// then goes on where it stopped: nothing is left unread and the boxes come in the order
// they sent.
TEST_F(KelBoxesTest, LongReadingGivesTheMessageLoopItsTurnAndKeepsTheOrder)
{
    struct Case {
        uint64_t MsPerReply;
        std::vector<bool> ProbeHandledBefore;
    };
    // With no time per reply the probe message waits until the reading ends; at 4 ms per reply the
    // reading outlasts its turn after the first box, so the probe runs before the second and
    // third.
    const Case Cases[] = {{0, {false, false, false}}, {4, {false, true, true}}};
    // Kept across cases so the second case's boxes get new MACs rather than finding the first
    // case's.
    uint8_t NextBox = 1;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.MsPerReply);
        bool ProbeHandled = false;
        // A hidden window whose WM_APP handler notes, by setting ProbeHandled, that the message
        // loop ran.
        HWND Probe = AllocateHWnd([&](TMessage& M) {
            if (M.Msg == WM_APP)
                ProbeHandled = true;
            else
                DefaultUtilWindowProc(Probe, M);
        });
        PostMessageA(Probe, WM_APP, 0, 0);
        std::vector<uint8_t> Expected;
        TReplyFields F = SampleReplyFields(2);
        // A pending save is a change whose notification handles messages itself.
        F.SaveChangesPending = 0;
        for (int I = 0; I < 3; ++I) {
            F.Mac[5] = NextBox++;
            Expected.push_back(F.Mac[5]);
            Socket->Incoming.push_back({StatusReply(KO_Status, F), BoxAddress});
        }
        std::vector<bool> Handled;
        std::vector<uint8_t> Heard;
        Root->OnNewBox = [&](TCustomKelBox* Box) {
            Handled.push_back(ProbeHandled);
            Heard.push_back(Box->Mac()[5]);
            // Advancing the fake clock stands for the time each reply takes to handle.
            FakeClock.Advance(C.MsPerReply);
        };
        Root->ReplyReceived(Socket);
        EXPECT_EQ(Handled, C.ProbeHandledBefore);
        EXPECT_EQ(Heard, Expected);
        EXPECT_TRUE(Socket->Incoming.empty());
        Root->OnNewBox = nullptr;
        // Drains what is left before the window is freed, so no message reaches a freed window.
        Application->ProcessMessages();
        DeallocateHWnd(Probe);
    }
}

// The messages a long reading lets through are the program's: they may free the root, or
// open new sockets in place of the one being read. The reading then stops, touches neither,
// and the new socket is read when it reports its data.
TEST_F(KelBoxesTest, AReadingWhoseRootOrSocketIsFreedByTheMessagesItLetsThroughStops)
{
    // First the messages let through replace the sockets, then they free the root.
    for (const bool FreeRoot : {false, true}) {
        SCOPED_TRACE(FreeRoot ? "root freed" : "sockets replaced");
        TCaptureSocket* Replacement = nullptr;
        HWND Probe = AllocateHWnd([&](TMessage& M) {
            if (M.Msg != WM_APP) {
                DefaultUtilWindowProc(Probe, M);
            } else if (FreeRoot) {
                // FreeAndNil clears the fixture's Root, which the check after the reading reads as
                // nullptr.
                FreeAndNil(Root);
            } else {
                Replacement = New<TCaptureSocket>();
                Root->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(Replacement));
                // The new root state is opened on a fresh capture socket with its timer off, so
                // only the replies read later reach it.
                Root->PollTimerObject()->SetEnabled(false);
            }
        });
        TReplyFields F = SampleReplyFields(2);
        F.SaveChangesPending = 0;
        for (uint8_t I = 1; I <= 3; ++I) {
            F.Mac[5] = I;
            Socket->Incoming.push_back({StatusReply(KO_Status, F), BoxAddress});
        }
        // Each reply takes the reading well past its turn.
        Root->OnNewBox = [&](TCustomKelBox*) { FakeClock.Advance(1000); };
        PostMessageA(Probe, WM_APP, 0, 0);
        {
            // The reading runs inside a TFreedMemoryWatch scope, which spans the time the root or
            // socket may be freed under it.
            TFreedMemoryWatch Watch;
            Root->ReplyReceived(Socket);
        }
        if (FreeRoot) {
            EXPECT_EQ(Root, nullptr);
        } else {
            ASSERT_NE(Replacement, nullptr);
            // The replaced socket is read when it reports data; its one reply adds a second box
            // next to the first reply's box.
            Socket = Replacement;
            F.Mac[5] = 9;
            Socket->Incoming.push_back({StatusReply(KO_Status, F), BoxAddress});
            Root->ReplyReceived(Socket);
            EXPECT_TRUE(Socket->Incoming.empty());
            EXPECT_EQ(Root->GetSubCount(), 2);
        }
        DeallocateHWnd(Probe);
    }
}

// Every reply looks its box up by MAC; the lookup follows the list as boxes are added,
// replaced and identified.
TEST_F(KelBoxesTest, EveryBoxIsFoundByItsMacAsTheListChanges)
{
    TKelBox* Predefined = Root->AddPredefinedBox();
    Root->SetBoxIp(Predefined, "127.0.0.9");
    Root->HandleAnnouncement(Announcement(OtherMac, "New Box", 1, 44), BoxAddress);
    TReplyFields F = SampleReplyFields(2);
    std::vector<TKelMac> Macs;
    for (uint8_t I = 1; I <= 40; ++I) {
        F.Mac[4] = I;
        Macs.push_back(F.Mac);
        Hear(F);
    }
    TReplyFields Announced = SampleReplyFields(2);
    Announced.Mac = OtherMac;
    // The announced entry is replaced at index 1, as the check below confirms.
    TKelBox* Replacement = Hear(Announced);
    TReplyFields OfPredefined = SampleReplyFields(2);
    OfPredefined.Mac[4] = 0x99;
    EXPECT_EQ(Hear(OfPredefined, KO_Status, IpOfOctets(127, 0, 0, 9)), Predefined);
    // A box entered after the others were heard is found by its address all the same.
    TKelBox* Later = Root->AddPredefinedBox();
    Root->SetBoxIp(Later, "127.0.0.11");
    TReplyFields OfLater = SampleReplyFields(2);
    OfLater.Mac[4] = 0x98;
    EXPECT_EQ(Hear(OfLater, KO_Status, IpOfOctets(127, 0, 0, 11)), Later);

    // 43 entries: two predefined boxes, the replaced announced entry and the 40 heard boxes.
    EXPECT_EQ(Root->GetSubCount(), 43);
    ASSERT_TRUE(Replacement);
    EXPECT_EQ(Replacement, Root->GetSubObject(1));
    // Heard again from another address, the predefined box is found by the MAC it took.
    EXPECT_EQ(Hear(OfPredefined, KO_Status, IpOfOctets(127, 0, 0, 10)), Predefined);
    for (const TKelMac& Mac : Macs) {
        // Each of the 40 MACs still finds its own box, and no lookup adds one: the count stays 43.
        auto* Box = dynamic_cast<TCustomKelBox*>(Root->FindOrCreateBox(0, std::nullopt, false, Mac, BoxAddress));
        ASSERT_TRUE(Box);
        EXPECT_EQ(Box->Mac(), Mac);
    }
    EXPECT_EQ(Root->GetSubCount(), 43);
}

TEST_F(KelBoxesTest, PollTimerPollsPredefinedBoxesByUnicast)
{
    HearTwoPortBox();
    TKelBox* Predefined = Root->AddPredefinedBox();
    Root->SetBoxIp(Predefined, "127.0.0.7");
    // A predefined box with IP 0 is skipped by the poll.
    Root->AddPredefinedBox();   // no address yet: not polled
    Root->PollTimer(nullptr);
    // Exactly one datagram leaves: the four zero bytes to the predefined box's address on port
    // 37895.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].To, IpOfOctets(127, 0, 0, 7));
    EXPECT_EQ(Sent()[0].Port, 37895);
    EXPECT_EQ(HexText(Sent()[0].Bytes), "00000000");
}

TEST_F(KelBoxesTest, SilentBoxTurnsNotAliveAtTheEleventhSecond)
{
    TKelBox* Box = HearTwoPortBox();
    // Status reads Save Changes while the reply's save flag is set, Alive once it is cleared.
    EXPECT_EQ(Box->GetStatusText(), "Save Changes");
    Box->SetSaveChangesFlag(0);
    EXPECT_EQ(Box->GetStatusText(), "Alive");
    // At 10400 ms of silence the box is still Alive; at 10600 ms it is Not Alive and loses its
    // configuration.
    FakeClock.Advance(10400);
    Root->PollTimer(nullptr);
    EXPECT_EQ(Box->GetStatusText(), "Alive");
    FakeClock.Advance(200);
    Root->PollTimer(nullptr);
    EXPECT_EQ(Box->GetStatusText(), "Not Alive");
    EXPECT_FALSE(Box->ConfigReceived());
    EXPECT_EQ(Box->GetFieldText(FK_Special, KF_Status, 0, 0), "Not Alive");

    // A new reply from the same box reopens it and restores the configuration.
    HearTwoPortBox();
    EXPECT_TRUE(Box->Open());
    EXPECT_TRUE(Box->ConfigReceived());
}

TEST_F(KelBoxesTest, ResetCommandClosesTheBox)
{
    TKelBox* Box = HearTwoPortBox();
    TObjMessage Reset;
    Reset.Msg = OM_ObjCommand;
    Reset.WParam = OC_Reset;
    // An OM_ObjCommand carrying OC_Reset closes the box and drops its configuration.
    Box->Dispatch(Reset);
    EXPECT_FALSE(Box->Open());
    EXPECT_FALSE(Box->ConfigReceived());
}

// ---- Commands ----

TEST_F(KelBoxesTest, CommandsHaveTheirGoldenBytes)
{
    TKelBox* Box = HearTwoPortBox();
    // The sample box's six MAC bytes; each command below starts with its own two leading bytes
    // followed by this MAC.
    const std::string Head = "024b45100001";
    struct {
        const char* What;
        std::function<void()> Send;
        std::string Hex;
    } Cases[] = {
        {"identify", [&] { Box->Identify(); }, "0500" + Head},
        {"leds on", [&] { Box->SendLeds(true); }, "0700" + Head + "ff"},
        {"leds off", [&] { Box->SendLeds(false); }, "0700" + Head + "00"},
        {"web admin off", [&] { Box->SetWebAdminDisabled(true); }, "0b00" + Head + "01"},
        {"web admin on", [&] { Box->SetWebAdminDisabled(false); }, "0b00" + Head + "00"},
        {"name", [&] { Box->SendName("  Stage Left  "); },
         "0400" + Head + "0a" + HexOfChars("Stage Left") + std::string(21 * 2, '0')},
        {"long name", [&] { Box->SendName(std::string(40, 'A')); },
         "0400" + Head + "1f" + HexOfChars(std::string(31, 'A'))},
        {"set ip", [&] { Box->SetIp("10.0.0.8", "255.255.0.0", 3); }, "0600" + Head + "0a000008" + "0000ffff" + "03"},
    };
    for (const auto& C : Cases) {
        Sent().clear();
        C.Send();
        ASSERT_EQ(Sent().size(), 1u) << C.What;
        EXPECT_EQ(HexText(Sent()[0].Bytes), C.Hex) << C.What;
        // Every command to a heard box goes to the command group on port 37895.
        EXPECT_EQ(Sent()[0].To, KelCommandGroup) << C.What;
        EXPECT_EQ(Sent()[0].Port, 37895) << C.What;
    }
}

TEST_F(KelBoxesTest, PredefinedBoxesAreReachedByTheirAddress)
{
    TKelBox* Predefined = Root->AddPredefinedBox();
    Root->SetBoxIp(Predefined, "127.0.0.5");
    TKelBox* Heard = Hear(SampleReplyFields(2), KO_Status, IpOfOctets(127, 0, 0, 5));
    ASSERT_EQ(Heard, Predefined);
    // A predefined box is sent commands by unicast to its own address rather than to the command
    // group.
    Predefined->Identify();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].To, IpOfOctets(127, 0, 0, 5));
    EXPECT_EQ(HexText(Sent()[0].Bytes), "0500024b45100001");

    TReplyFields Other = SampleReplyFields(2);
    Other.Mac = OtherMac;
    Hear(Other, KO_Status, IpOfOctets(127, 0, 0, 6))->Identify();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1].To, KelCommandGroup);
    EXPECT_EQ(HexText(Sent()[1].Bytes), "0500" + HexText(OtherMac));
}

TEST_F(KelBoxesTest, APredefinedBoxWithoutAnAddressIsSentNothing)
{
    // IP 0 means no address: every command and the poll skip this box.
    TKelBox* Box = Root->AddPredefinedBox();
    ASSERT_EQ(Box->Ip(), 0u);
    struct {
        const char* What;
        std::function<void()> Send;
    } Cases[] = {
        {"identify", [&] { Box->Identify(); }},
        {"leds", [&] { Box->SendLeds(true); }},
        {"web admin", [&] { Box->SetWebAdminDisabled(true); }},
        {"name", [&] { Box->SendName("Stage Left"); }},
        {"set ip", [&] { Box->SetIp("10.0.0.8", "255.255.0.0", 3); }},
        {"any command", [&] { EXPECT_EQ(SendKelCommand(Box, KO_Identify, {}), -1); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        C.Send();
        EXPECT_TRUE(Sent().empty());
    }
    Root->PollTimer(nullptr);
    EXPECT_TRUE(Sent().empty()) << "nor is it polled";
}

TEST_F(KelBoxesTest, PayloadBeyond1024BytesFailsTheAssertion)
{
    TKelBox* Box = HearTwoPortBox();
    // 1025 bytes is one past the largest payload; the assertion exception names the unit path.
    std::vector<uint8_t> Payload(1025);
    try {
        SendKelCommand(Box, KO_SetName, Payload);
        ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Message(), "Assertion failure (kelbox\\KelBoxes, line 2613)");
        EXPECT_EQ(E.Path(), "kelbox\\KelBoxes");
    }
    EXPECT_TRUE(Sent().empty());
    std::vector<uint8_t> Largest(1024);
    // The largest payload, 1024 bytes, is sent with 8 more bytes of head: the two leading bytes
    // and the six-byte MAC, 1032 in all.
    EXPECT_EQ(SendKelCommand(Box, KO_SetName, Largest), 1032);
}

TEST_F(KelBoxesTest, BoxOutsideTheRootHasNothingToSendWith)
{
    // A box created on its own has no root and so no socket: the command returns -1.
    auto* Loose = New<TKelBox>(KM_Kel2_10, "00:00:00");
    EXPECT_EQ(SendKelCommand(Loose, KO_Identify, {}), -1);
    FreeObject(Loose);
}

TEST_F(KelBoxesTest, SetIpOnAnOpenBoxRebootsIt)
{
    TReplyFields Saved = SampleReplyFields(2);
    Saved.SaveChangesPending = 0;
    TKelBox* Box = Hear(Saved);
    // Setting the address of an open box reboots it: it is marked rebooting, closed and
    // unconfigured until its next reply shows it Alive again.
    Box->SetIp("127.0.0.20", "255.255.255.0", 0);
    EXPECT_EQ(LastSentHex(), "0600024b451000017f00001400ffffff00");
    EXPECT_TRUE(Box->Rebooting());
    EXPECT_FALSE(Box->Open());
    EXPECT_FALSE(Box->ConfigReceived());
    EXPECT_EQ(Box->GetStatusText(), "Rebooting");
    Hear(Saved);
    EXPECT_FALSE(Box->Rebooting());
    EXPECT_EQ(Box->GetStatusText(), "Alive");

    Sent().clear();
    // 1.2.3 is not a readable IPv4 address, so nothing is sent.
    Box->SetIp("1.2.3", "255.255.255.0", 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(KelBoxesTest, SetIpOnABoxThatIsNotOpenKeepsItNotAlive)
{
    TKelBox* Box = HearTwoPortBox();
    Box->SetSaveChangesFlag(0);
    // A closed box is sent the command but not marked rebooting, so it stays Not Alive.
    Box->SetOpen(false);
    Box->SetIp("127.0.0.20", "255.255.255.0", 0);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_FALSE(Box->Rebooting());
    EXPECT_EQ(Box->GetStatusText(), "Not Alive");
}

TEST_F(KelBoxesTest, LedsAreSentWhenTheyChange)
{
    TKelBox* Box = HearTwoPortBox();
    // The box reports LEDs on, so setting 1 sends nothing; setting 0 sends the 0x00 form and
    // updates Leds.
    Box->SetLeds(1);
    EXPECT_TRUE(Sent().empty());
    Box->SetLeds(0);
    EXPECT_EQ(LastSentHex(), "0700024b4510000100");
    EXPECT_EQ(Box->Leds(), 0);
}

// ---- Port settings ----

TEST_F(KelBoxesTest, PortEditSendsEveryEditedRecord)
{
    TReplyFields F = SampleReplyFields(2);
    TKelBox* Box = Hear(F);
    // The SetPorts command carries every record: port 0 as reported and port 1 as edited, 12 + 2 ×
    // 59 = 130 bytes.
    Box->SetPortMode(1, KPM_DmxIn);
    TKelPortRecord Edited = F.Ports[1];
    Edited.SetMode(KPM_DmxIn);
    EXPECT_EQ(LastSentHex(), "0200024b45100001"
                             "00000000" +
                                 HexText(F.Ports[0].Bytes) + HexText(Edited.Bytes));
    EXPECT_EQ(Sent().back().Bytes.size(), 130u);
    // The getter still shows the reported DmxOut until the box confirms; the edit waits as pending
    // and marks the box changed.
    EXPECT_EQ(Box->GetPortMode(1), KPM_DmxOut);
    EXPECT_TRUE(Box->PortEditsPending());
    EXPECT_TRUE(Box->Changed());

    int Changes = 0;
    Box->OnChange = [&](TObject*) { ++Changes; };
    // The confirming reply clears the pending edit and the change mark and raises one change.
    Hear(F);
    EXPECT_FALSE(Box->PortEditsPending());
    EXPECT_FALSE(Box->Changed());
    EXPECT_EQ(Changes, 1);
}

TEST_F(KelBoxesTest, EightPortEditSendsSetPorts8)
{
    TReplyFields F = SampleReplyFields(8);
    TKelBox* Box = Hear(F, KO_Status8);
    // An 8-port edit sends 12 + 8 × 59 = 484 bytes; port 7's record starts at 12 + 7 × 59 = 425.
    Box->SetPortTimeout(7, 9);
    ASSERT_EQ(Sent().size(), 1u);
    const auto& D = Sent()[0].Bytes;
    ASSERT_EQ(D.size(), 484u);
    EXPECT_EQ(HexText(std::span(D).first(12)), "6600024b4580000100000000");
    TKelPortRecord Edited = F.Ports[7];
    Edited.SetTimeout(9);
    EXPECT_EQ(HexText(std::span(D).subspan(12 + 7 * 59)), HexText(Edited.Bytes));
    EXPECT_EQ(HexText(std::span(D).subspan(12, 59)), HexText(F.Ports[0].Bytes));
}

TEST_F(KelBoxesTest, AnEditThatLeavesEveryRecordAsReportedSendsNothing)
{
    // Each setter is given port 1's reported value, so no record differs from what the box
    // reported.
    const TReplyFields F = SampleReplyFields(2);
    const TKelPortRecord& R = F.Ports[1];
    struct {
        const char* What;
        std::function<void(TKelBox*)> Edit;
    } Cases[] = {
        {"mode", [&](TKelBox* B) { B->SetPortMode(1, R.Mode()); }},
        {"protocol", [&](TKelBox* B) { B->SetPortProtocol(1, R.Protocol()); }},
        {"subnet", [&](TKelBox* B) { B->SetPortSubnet(1, R.Subnet()); }},
        {"universe", [&](TKelBox* B) { B->SetPortUniverse(1, R.Universe()); }},
        {"size", [&](TKelBox* B) { B->SetPortSize(1, R.Size()); }},
        {"offset mode", [&](TKelBox* B) { B->SetPortOffsetMode(1, R.OffsetMode() != 0); }},
        {"termination", [&](TKelBox* B) { B->SetPortTermination(1, R.Termination()); }},
        {"time-out", [&](TKelBox* B) { B->SetPortTimeout(1, R.Timeout()); }},
        {"unicast", [&](TKelBox* B) { B->SetPortUnicast(1, R.Unicast(), IpText(R.UnicastIp())); }},
    };
    TKelBox* Box = Hear(F);
    ASSERT_TRUE(Box->ConfigReceived());
    int Refusals = 0;
    Box->OnChange = [&](TObject*) { ++Refusals; };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        C.Edit(Box);
        // A no-op edit is not refused either: no OnChange, nothing pending, nothing sent.
        EXPECT_EQ(Refusals, 0);
        EXPECT_FALSE(Box->PortEditsPending());
        EXPECT_TRUE(Sent().empty());
    }
}

// Edits of port 0 before the box answers: how many port commands leave, and what the last
// one carries for port 0 (the reported record, changed by Last when given).
TEST_F(KelBoxesTest, AnEditTakenBackBeforeTheBoxRepliesIsSent)
{
    const TReplyFields F = SampleReplyFields(2);
    const TKelPortRecord& R = F.Ports[0];
    // Writes one byte-sized value through the field protocol, as a cell edit would.
    const auto Write = [](TKelBox* B, TSFieldKind Kind, uint32_t Id, uint8_t Value) {
        B->SetFieldChecked(true, Kind, Id, &Value, 0, 0);
    };
    struct {
        const char* What;
        std::function<void(TKelBox*, TKelBoxes*)> Edits;
        size_t Sends;
        std::function<void(TKelPortRecord&)> Last;
    } Cases[] = {
        {"mode changed and taken back",
         [&](TKelBox* B, TKelBoxes*) {
             // Each edit leaves a command, including the one taking the value back, so the box
             // gets the record it should end with.
             B->SetPortMode(0, KPM_DmxIn);
             B->SetPortMode(0, R.Mode());
         },
         2, nullptr},
        {"termination box clicked twice",
         [&](TKelBox* B, TKelBoxes*) {
             B->SetPortTermination(0, 0);
             B->SetPortTermination(0, R.Termination());
         },
         2, nullptr},
        {"offset mode cell written on and off",
         [&](TKelBox* B, TKelBoxes*) {
             Write(B, FK_Bool, KF_PortOffsetMode, 1);
             Write(B, FK_Bool, KF_PortOffsetMode, 0);
         },
         2, nullptr},
        {"time-out cell changed and taken back",
         [&](TKelBox* B, TKelBoxes*) {
             Write(B, FK_Byte, KF_PortTimeout, 9);
             Write(B, FK_Byte, KF_PortTimeout, R.Timeout());
         },
         2, nullptr},
        {"unicast and back to multicast",
         [&](TKelBox* B, TKelBoxes*) {
             B->SetPortUnicast(0, 1, "127.0.0.9");
             B->SetPortUnicast(0, R.Unicast(), IpText(R.UnicastIp()));
         },
         2, nullptr},
        {"taken back, then the same again",
         [&](TKelBox* B, TKelBoxes*) {
             B->SetPortUniverse(0, 5);
             // Repeating the taken-back value adds no third command, since it matches the record
             // last sent.
             B->SetPortUniverse(0, R.Universe());
             B->SetPortUniverse(0, R.Universe());
         },
         2, nullptr},
        {"an edit repeated before the reply is sent again",
         [&](TKelBox* B, TKelBoxes*) {
             B->SetPortUniverse(0, 5);
             // The same edit twice before any reply sends twice; the last command carries universe
             // 5.
             B->SetPortUniverse(0, 5);
         },
         2, [](TKelPortRecord& Last) { Last.SetUniverse(5); }},
        {"a reply answers the command: what it reports sends nothing",
         [&](TKelBox* B, TKelBoxes* Root) {
             B->SetPortUniverse(0, 5);
             // The reply confirms the first command's state; writing the reported universe
             // afterwards sends nothing.
             Root->HandleReply(StatusReply(KO_Status, F), BoxAddress);
             B->SetPortUniverse(0, R.Universe());
         },
         1, [](TKelPortRecord& Last) { Last.SetUniverse(5); }},
        {"a cell toggled twice asks twice for the opposite of what the box reports",
         [&](TKelBox* B, TKelBoxes*) {
             // Toggle reads what the box reports, off, so both toggles ask for on: offset mode set
             // and the universe multiplied by 512.
             B->ToggleBoolField(true, KF_PortOffsetMode);
             B->ToggleBoolField(true, KF_PortOffsetMode);
         },
         2,
         [](TKelPortRecord& Last) {
             Last.SetOffsetMode(1);
             Last.SetUniverse(static_cast<uint16_t>(Last.Universe() * 512));
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TKelBoxes* Fresh = CreateKelBoxes(false);
        auto* Sending = New<TCaptureSocket>();
        Fresh->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(Sending));
        Fresh->PollTimerObject()->SetEnabled(false);
        // The full two-port reply gives the box its configuration before the edits run.
        Fresh->HandleReply(StatusReply(KO_Status, F), BoxAddress);
        auto* Box = dynamic_cast<TKelBox*>(Fresh->GetSubObject(0));
        ASSERT_TRUE(Box);
        C.Edits(Box, Fresh);
        EXPECT_EQ(Sending->Sent.size(), C.Sends);
        TKelPortRecord Last = R;
        if (C.Last)
            C.Last(Last);
        if (!Sending->Sent.empty()) {
            const auto& D = Sending->Sent.back().Bytes;
            ASSERT_EQ(D.size(), 130u);
            EXPECT_EQ(HexText(std::span(D).subspan(12, 59)), HexText(Last.Bytes));
            // Port 1's record in the last command is always exactly as reported.
            EXPECT_EQ(HexText(std::span(D).subspan(12 + 59)), HexText(F.Ports[1].Bytes));
        }
        FreeObject(Fresh);
    }
}

TEST_F(KelBoxesTest, EditsBeforeTheConfigurationArrivedSendNothing)
{
    // A 100-byte reply detects the box but brings no configuration, so the port edit is dropped
    // and the mode reads KPM_Disabled.
    TKelBox* Box = Hear(SampleReplyFields(2), KO_Status, BoxAddress, 100);
    ASSERT_TRUE(Box->IsDetected());
    Box->SetPortMode(0, KPM_DmxIn);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Box->GetPortMode(0), KPM_Disabled);
}

// One port setter on a box whose port 0 reports Record; what it leaves in the edited record.
struct TSetterCase {
    // Names the case in the trace.
    const char* What;
    // Optional change to port 0's reported record before the reply is heard.
    std::function<void(TKelPortRecord&)> Reported;
    std::function<void(TKelBox*)> Edit;
    // Whether the setter refuses the edit; a refusal shows as an OnChange call.
    bool Refused;
    // Optional check of port 0's edited record after the edit.
    std::function<void(const TKelPortRecord&)> Check;
};

TEST_F(KelBoxesTest, PortSetters)
{
    const auto UnicastTo9 = [](TKelPortRecord& R) {
        R.SetUnicast(1);
        R.SetUnicastIp(IpOfOctets(127, 0, 0, 9));
    };
    const auto MulticastKeeping9 = [](const TKelPortRecord& R) {
        EXPECT_EQ(R.Unicast(), 0);
        EXPECT_EQ(R.UnicastIp(), IpOfOctets(127, 0, 0, 9));
    };
    const TSetterCase Cases[] = {
        {"protocol clamps the universe", [](TKelPortRecord& R) { R.SetUniverse(200); },
         [](TKelBox* B) { B->SetPortProtocol(0, KPP_ArtNet); }, false,
         [](const TKelPortRecord& R) {
             EXPECT_EQ(R.Protocol(), KPP_ArtNet);
             EXPECT_EQ(R.Universe(), 15);
         }},
        {"protocol 1 cannot be chosen", nullptr, [](TKelBox* B) { B->SetPortProtocol(0, 1); }, true, nullptr},
        {"protocol 3 cannot be chosen", nullptr, [](TKelBox* B) { B->SetPortProtocol(0, 3); }, true, nullptr},
        {"protocol 11 cannot be chosen", nullptr, [](TKelBox* B) { B->SetPortProtocol(0, 11); }, true, nullptr},
        {"16 is no Art-Net subnet", [](TKelPortRecord& R) { R.SetProtocol(KPP_ArtNet); },
         [](TKelBox* B) { B->SetPortSubnet(0, 16); }, true, nullptr},
        {"15 is an Art-Net subnet", [](TKelPortRecord& R) { R.SetProtocol(KPP_ArtNet); },
         [](TKelBox* B) { B->SetPortSubnet(0, 15); }, false,
         [](const TKelPortRecord& R) { EXPECT_EQ(R.Subnet(), 15); }},
        {"16 is no Art-Net universe", [](TKelPortRecord& R) { R.SetProtocol(KPP_ArtNet); },
         [](TKelBox* B) { B->SetPortUniverse(0, 16); }, true, nullptr},
        {"limits follow the edited protocol", nullptr,
         [](TKelBox* B) {
             // The subnet limit comes from the edited protocol Art-Net, not the reported one, so
             // 16 is refused and the subnet stays 0.
             B->SetPortProtocol(0, KPP_ArtNet);
             B->SetPortSubnet(0, 16);
         },
         true, [](const TKelPortRecord& R) { EXPECT_EQ(R.Subnet(), 0); }},
        {"size 513 is ignored", nullptr, [](TKelBox* B) { B->SetPortSize(0, 513); }, false,
         [](const TKelPortRecord& R) { EXPECT_EQ(R.Size(), 512); }},
        {"size 100", nullptr, [](TKelBox* B) { B->SetPortSize(0, 100); }, false,
         [](const TKelPortRecord& R) { EXPECT_EQ(R.Size(), 100); }},
        {"mode leaves offset mode",
         [](TKelPortRecord& R) {
             R.SetProtocol(KPP_AvabIpx);
             R.SetOffsetMode(1);
             R.SetUniverse(1024);
         },
         [](TKelBox* B) { B->SetPortMode(0, KPM_DmxIn); }, false,
         [](const TKelPortRecord& R) {
             EXPECT_EQ(R.Mode(), KPM_DmxIn);
             EXPECT_EQ(R.OffsetMode(), 0);
             EXPECT_EQ(R.Universe(), 2);
         }},
        {"offset mode on",
         [](TKelPortRecord& R) {
             R.SetProtocol(KPP_AvabIpx);
             R.SetUniverse(11);
         },
         [](TKelBox* B) { B->SetPortOffsetMode(0, true); }, false,
         [](const TKelPortRecord& R) {
             EXPECT_EQ(R.OffsetMode(), 1);
             EXPECT_EQ(R.Universe(), 5632);
         }},
        {"offset mode would overflow", [](TKelPortRecord& R) { R.SetUniverse(128); },
         [](TKelBox* B) { B->SetPortOffsetMode(0, true); }, true,
         [](const TKelPortRecord& R) {
             EXPECT_EQ(R.OffsetMode(), 0);
             EXPECT_EQ(R.Universe(), 128);
         }},
        {"offset 6144 in offset mode",
         [](TKelPortRecord& R) {
             R.SetProtocol(KPP_AvabIpx);
             R.SetOffsetMode(1);
         },
         [](TKelBox* B) { B->SetPortUniverse(0, 6144); }, false,
         [](const TKelPortRecord& R) { EXPECT_EQ(R.Universe(), 6144); }},
        {"termination and time-out", nullptr,
         [](TKelBox* B) {
             B->SetPortTermination(0, 0);
             B->SetPortTimeout(0, 200);
         },
         false,
         [](const TKelPortRecord& R) {
             EXPECT_EQ(R.Termination(), 0);
             EXPECT_EQ(R.Timeout(), 200);
         }},
        {"unicast", nullptr, [](TKelBox* B) { B->SetPortUnicast(0, 1, "127.0.0.9"); }, false,
         [](const TKelPortRecord& R) {
             EXPECT_EQ(R.Unicast(), 1);
             EXPECT_EQ(R.UnicastIp(), IpOfOctets(127, 0, 0, 9));
         }},
        {"unicast to an unreadable address", nullptr, [](TKelBox* B) { B->SetPortUnicast(0, 1, "127.0.0"); }, true,
         [](const TKelPortRecord& R) { EXPECT_EQ(R.Unicast(), 0); }},
        {"unicast without an address", nullptr, [](TKelBox* B) { B->SetPortUnicast(0, 1, ""); }, true,
         [](const TKelPortRecord& R) { EXPECT_EQ(R.Unicast(), 0); }},
        {"multicast without an address", UnicastTo9, [](TKelBox* B) { B->SetPortUnicast(0, 0, ""); }, false,
         MulticastKeeping9},
        {"multicast with an unreadable address", UnicastTo9, [](TKelBox* B) { B->SetPortUnicast(0, 0, "no address"); },
         false, MulticastKeeping9},
        {"multicast with another address", UnicastTo9, [](TKelBox* B) { B->SetPortUnicast(0, 0, "127.0.0.7"); }, false,
         [](const TKelPortRecord& R) {
             EXPECT_EQ(R.Unicast(), 0);
             EXPECT_EQ(R.UnicastIp(), IpOfOctets(127, 0, 0, 7));
         }},
    };
    for (const TSetterCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TReplyFields F = SampleReplyFields(2);
        if (C.Reported)
            C.Reported(F.Ports[0]);
        TKelBoxes* Fresh = CreateKelBoxes(false);
        auto* Sending = New<TCaptureSocket>();
        Fresh->OpenSockets(std::unique_ptr<TNetSocket, TObjectDeleter>(Sending));
        Fresh->PollTimerObject()->SetEnabled(false);
        Fresh->HandleReply(StatusReply(KO_Status, F), BoxAddress);
        auto* Box = dynamic_cast<TKelBox*>(Fresh->GetSubObject(0));
        ASSERT_TRUE(Box);
        int Changes = 0;
        Box->OnChange = [&](TObject*) { ++Changes; };
        C.Edit(Box);
        // The setter's result must match the case: refused edits raise a change so the shown value
        // is refreshed, accepted ones do not before the reply.
        EXPECT_EQ(Changes > 0, C.Refused);
        if (C.Check)
            C.Check(Box->PortEntry(0)->Edited);
        // No edit ever changes the reported record.
        EXPECT_EQ(Box->PortEntry(0)->Reported, F.Ports[0]);
        if (C.Refused && !C.Check) {
            EXPECT_TRUE(Sending->Sent.empty());
        }
        FreeObject(Fresh);
    }
}

TEST_F(KelBoxesTest, PortsTheBoxDoesNotHaveReadZeroAndIgnoreEdits)
{
    TKelBox* Box = HearTwoPortBox();
    // Port 2 and port -1 lie outside a two-port box: setters do nothing and getters return 0 or an
    // empty text.
    Box->SetPortMode(2, KPM_DmxIn);
    Box->SetPortProtocol(-1, KPP_ArtNet);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Box->GetPortMode(2), 0);
    EXPECT_EQ(Box->GetPortSize(7), 0);
    std::string Text = "x";
    EXPECT_FALSE(Box->GetPortUnicast(2, Text));
    EXPECT_EQ(Text, "");
    // KF_PortSize + 5 addresses port 5, which this box does not have.
    EXPECT_EQ(Box->GetFieldValue(FK_Word, KF_PortSize + 5, 0, 0), 0);
}

TEST_F(KelBoxesTest, FirmwareThresholds)
{
    TReplyFields F = SampleReplyFields(2);
    F.Ports[0].SetMode(KPM_DmxIn);
    F.Ports[0].SetProtocol(KPP_ArtNet);
    struct {
        uint32_t Firmware;
        uint8_t InputProtocol;
        bool Compressed;
        bool Unicast;
    } Cases[] = {{KelFirmware(1, 0, 4, 9), KPP_TarnNetPool, false, false},
                 {KelFirmware(1, 0, 5, 0), KPP_ArtNet, false, false},
                 {KelFirmware(1, 5, 4, 0), KPP_ArtNet, true, false},
                 {KelFirmware(1, 5, 7, 0), KPP_ArtNet, true, false},
                 {KelFirmware(1, 5, 7, 1), KPP_ArtNet, true, true}};
    for (const auto& C : Cases) {
        F.Firmware = C.Firmware;
        TKelBox* Box = Hear(F);
        EXPECT_EQ(Box->GetPortProtocol(0), C.InputProtocol) << Box->GetFirmwareText();
        EXPECT_EQ(Box->SupportsCompressedPool(), C.Compressed) << Box->GetFirmwareText();
        EXPECT_EQ(Box->SupportsUnicast(), C.Unicast) << Box->GetFirmwareText();
    }
}

// ---- Columns and fields ----

TEST_F(KelBoxesTest, AnnouncedBoxHasThreeColumns)
{
    Root->HandleAnnouncement(Announcement(OtherMac, "New Box", 1, 44), BoxAddress);
    auto* Box = dynamic_cast<TCustomKelBox*>(Root->GetSubObject(0));
    TLParamDef Params;
    TParamsOpt Opt;
    // An announced entry shows only name, MAC and IP, with no options on any column.
    ASSERT_EQ(Box->GetParams(Params, Opt), 3);
    EXPECT_EQ(Params[0].Caption, "Name");
    EXPECT_EQ(Params[0].Width, 216);
    EXPECT_EQ(Params[1].Caption, "Mac");
    EXPECT_EQ(Params[1].ShowKind, FK_Special);
    EXPECT_EQ(Params[1].ShowId, KF_Mac);
    EXPECT_EQ(Params[2].Caption, "Ip");
    EXPECT_EQ(Params[2].Width, 100);
    for (const TLParam& P : Params)
        EXPECT_EQ(P.Options, 0);
}

// Summarises one column as caption, field kind/id, width, options in hex, z for ZeroAsOne and the
// title when it differs from the caption.
std::string Describe(const TLParam& P)
{
    std::ostringstream S;
    S << P.Caption << " " << int(P.FieldKind) << "/" << P.FieldId << " w" << P.Width << " o" << std::hex << P.Options
      << std::dec;
    if (P.ZeroAsOne)
        S << " z";
    if (P.Title != P.Caption)
        S << " \"" << P.Title << "\"";
    return S.str();
}

TEST_F(KelBoxesTest, ColumnsFollowEachPortsSettings)
{
    // Builds a port record with only mode, protocol and offset mode set.
    auto Port = [](uint8_t Mode, uint8_t Protocol, uint8_t Offset) {
        TKelPortRecord R;
        R.SetMode(Mode);
        R.SetProtocol(Protocol);
        R.SetOffsetMode(Offset);
        return R;
    };
    struct {
        TKelPortRecord Record;
        std::vector<std::string> Columns;
    } Cases[] = {
        {Port(KPM_DmxOut, KPP_TarnNetPool, 0),
         {"1:Mode 9/10 w80 o1", "1:Protocol 9/20 w100 o20001", "1:Timeout 1/40 w60 o1", "1:Group 3/10 w50 o1",
          "1:Universe 3/20 w50 o10001 z \"One based Universe\""}},
        {Port(KPM_DmxIn, KPP_ArtNet, 0),
         {"1:Mode 9/10 w80 o1", "1:Protocol 9/20 w100 o20001", "1:Timeout 1/40 w60 o1", "1:SubNet 3/10 w50 o1",
          "1:Universe 3/20 w50 o10001 \"Zero based Universe\""}},
        {Port(KPM_DmxOut, KPP_Compulite, 0),
         {"1:Mode 9/10 w80 o1", "1:Protocol 9/20 w100 o20001", "1:Timeout 1/40 w60 o1", "1:VC 3/10 w50 o1 z",
          "1:Universe 3/20 w50 o10001 z \"One based Universe\""}},
        {Port(KPM_DmxOut, KPP_AvabIpx, 0),
         {"1:Mode 9/10 w80 o1", "1:Protocol 9/20 w100 o20001", "1:Timeout 1/40 w60 o1", "1:Net# 3/10 w50 o1",
          "1:O 2/10 w30 o41 \"Offset Mode\"", "1:Universe 3/20 w50 o10001 z \"One based Universe\""}},
        {Port(KPM_DmxOut, KPP_AvabIpx, 1),
         {"1:Mode 9/10 w80 o1", "1:Protocol 9/20 w100 o20001", "1:Timeout 1/40 w60 o1", "1:Net# 3/10 w50 o1",
          "1:O 2/10 w30 o41 \"Offset Mode\"", "1:Offset 3/20 w50 o1 z", "1:Size 3/30 w50 o1"}},
        {Port(KPM_DmxIn, KPP_AvabIpx, 1),
         {"1:Mode 9/10 w80 o1", "1:Protocol 9/20 w100 o20001", "1:Timeout 1/40 w60 o1", "1:Group 3/10 w50 o1",
          "1:Universe 3/20 w50 o10001 z \"One based Universe\""}},
        {Port(KPM_DmxOut, KPP_HorizonWyg, 0),
         {"1:Mode 9/10 w80 o1", "1:Protocol 9/20 w100 o20001", "1:Timeout 1/40 w60 o1",
          "1:Universe 3/20 w50 o10001 z \"One based Universe\""}},
        {Port(KPM_Disabled, KPP_TarnNetPool, 0),
         {"1:Mode 9/10 w80 o1", "1:Protocol 9/20 w100 o20000", "1:Timeout 1/40 w60 o0", "1:Group 3/10 w50 o0",
          "1:Universe 3/20 w50 o10000 z \"One based Universe\""}},
    };
    for (const auto& C : Cases) {
        TReplyFields F = SampleReplyFields(2);
        F.Ports[0] = C.Record;
        TKelBox* Box = Hear(F);
        TLParamDef Params;
        TParamsOpt Opt;
        const uint16_t N = Box->GetParams(Params, Opt);
        // Columns 0 to 4 belong to the box; port 0's start at index 5 and port 1's Mode column, id
        // 11, follows them.
        ASSERT_GE(N, 5 + C.Columns.size());
        std::vector<std::string> Got;
        for (size_t I = 5; I < 5 + C.Columns.size(); ++I)
            Got.push_back(Describe(Params[I]));
        EXPECT_EQ(Got, C.Columns);
        EXPECT_EQ(Describe(Params[5 + C.Columns.size()]), "2:Mode 9/11 w80 o1");
        EXPECT_EQ(N, Params.size());
    }
}

TEST_F(KelBoxesTest, BoxColumnsBeforeThePorts)
{
    TKelBox* Box = HearTwoPortBox();
    TLParamDef Params;
    TParamsOpt Opt;
    // The two-port sample gives 15 columns; the first five are name, MAC, IP, firmware and status.
    EXPECT_EQ(Box->GetParams(Params, Opt), 15);
    std::vector<std::string> Got;
    for (size_t I = 0; I < 5; ++I)
        Got.push_back(Describe(Params[I]));
    EXPECT_EQ(Got, (std::vector<std::string>{"Name 0/0 w216 o1", "MAC 12/4 w120 o0", "IP 12/2 w100 o8000",
                                             "Firmware 12/1 w60 o0", "Status 12/3 w100 o8000"}));
}

TEST_F(KelBoxesTest, CellTexts)
{
    TReplyFields F = SampleReplyFields(2);
    F.Ports[0].SetProtocol(KPP_E131_2009);
    F.Ports[0].SetSubnet(9);
    F.Ports[0].SetUniverse(300);
    F.Ports[1].SetMode(KPM_Disabled);
    TKelBox* Box = Hear(F);
    struct {
        TSFieldKind Kind;
        uint32_t Id;
        const char* Text;
    } Cases[] = {
        {FK_Special, KF_Firmware, "1.5.8.0"},
        {FK_Special, KF_Ip, "127.0.0.2"},
        {FK_Special, KF_Status, "Save Changes"},
        {FK_Special, KF_Mac, "02:4B:45:10:00:01"},
        {FK_ByteKind, KF_PortMode, "DMX Out"},
        {FK_ByteKind, KF_PortProtocol, "E1.31-2009 sACN "},
        {FK_Word, KF_PortSubnet, "9"},
        {FK_Word, KF_PortUniverse, "300"},
        {FK_Word, KF_PortSize, "512"},
        {FK_Byte, KF_PortTimeout, "3"},
        {FK_ByteKind, KF_PortMode + 1, "Disabled"},
        {FK_ByteKind, KF_PortProtocol + 1, ""},
        {FK_Word, KF_PortSubnet + 1, ""},
        {FK_Word, KF_PortUniverse + 1, ""},
        {FK_Text, KF_Name, "Stage Left"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Box->GetFieldText(C.Kind, C.Id, 0, 0), C.Text) << int(C.Kind) << "/" << C.Id;

    F.Ports[1].SetMode(KPM_DmxIn);
    Hear(F);
    // Once port 1 is an input it shows its own protocol, while port 0 keeps E1.31-2009.
    EXPECT_EQ(Box->GetFieldText(FK_ByteKind, KF_PortProtocol + 1, 0, 0), "TarnNet DMX Pool");
    EXPECT_EQ(Box->GetFieldValue(FK_ByteKind, KF_PortProtocol, 0, 0), KPP_E131_2009);
    EXPECT_EQ(Box->GetFieldValue(FK_Bool, KF_SaveChanges, 0, 0), 1);
    // Read as a bool, the time-out field gives the time-out value itself, 3.
    EXPECT_EQ(Box->GetFieldValue(FK_Bool, KF_PortTimeout, 0, 0), 3);
    EXPECT_EQ(Box->GetFieldValue(FK_Bool, KF_Leds, 0, 0), 1);
}

TEST_F(KelBoxesTest, ChecksRefuseValuesBeyondThePortsLimits)
{
    TReplyFields F = SampleReplyFields(2);
    F.Ports[0].SetProtocol(KPP_ArtNet);
    TKelBox* Box = Hear(F);
    struct {
        TSFieldKind Kind;
        uint32_t Id;
        uint16_t Value;
        bool Allowed;
    } Cases[] = {
        {FK_Word, KF_PortSubnet, 16, false}, {FK_Word, KF_PortSubnet, 15, true},
        {FK_Word, KF_PortUniverse, 16, false}, {FK_Word, KF_PortUniverse + 1, 255, true},
        {FK_Word, KF_PortUniverse + 1, 256, false}, {FK_Word, KF_PortSize, 513, false},
        {FK_Word, KF_PortSize + 1, 100, true},
    };
    for (const auto& C : Cases) {
        Sent().clear();
        uint16_t Value = C.Value;
        EXPECT_EQ(Box->SetFieldChecked(true, C.Kind, C.Id, &Value, 0, 0), C.Allowed) << C.Id << " " << C.Value;
        EXPECT_EQ(Sent().size(), C.Allowed ? 1u : 0u) << C.Id << " " << C.Value;
        // Hearing the sample again resets the reported records before the next case.
        Hear(F);
    }
}

TEST_F(KelBoxesTest, WritesThroughTheFieldProtocolBecomeCommands)
{
    TKelBox* Box = HearTwoPortBox();
    std::string Name = "Renamed";
    // A name write becomes a SetName command of length 7 and leaves the stored name until the box
    // reports it.
    EXPECT_TRUE(Box->SetFieldChecked(true, FK_Text, KF_Name, &Name, 0, 0));
    EXPECT_EQ(LastSentHex().substr(0, 18), "0400024b4510000107");
    EXPECT_EQ(Box->GetStoredName(), "Stage Left");

    uint8_t Mode = KPM_PipeOtherPort;
    EXPECT_TRUE(Box->SetFieldChecked(true, FK_ByteKind, KF_PortMode + 1, &Mode, 0, 0));
    EXPECT_EQ(Sent().back().Bytes[0], KO_SetPorts);
    // Port 1's mode byte sits after the 12-byte head and port 0's 59-byte record, at its record's
    // offset 1.
    EXPECT_EQ(Sent().back().Bytes[12 + 59 + 1], KPM_PipeOtherPort);

    Sent().clear();
    uint8_t On = 1;
    EXPECT_TRUE(Box->SetFieldChecked(true, FK_Bool, KF_Leds, &On, 0, 0));
    EXPECT_EQ(LastSentHex(), "0700024b45100001ff");
    std::string Ignored = "x";
    // Writes to KF_NoText or to unknown id 99 are accepted and send nothing: only the LEDs command
    // was sent.
    EXPECT_TRUE(Box->SetFieldChecked(true, FK_Text, KF_NoText, &Ignored, 0, 0));
    uint16_t Offset = 1;
    EXPECT_TRUE(Box->SetFieldChecked(true, FK_Word, 99, &Offset, 0, 0));
    EXPECT_EQ(Sent().size(), 1u);

    // The box reports its LEDs on: a toggle switches them off.
    ASSERT_EQ(Box->Leds(), 1);
    // Toggle reads the reported LEDs state, on, and sends off.
    Box->ToggleBoolField(true, KF_Leds);
    EXPECT_EQ(LastSentHex(), "0700024b4510000100");
}

TEST_F(KelBoxesTest, PortWritesReachTheirSetters)
{
    const TReplyFields F = SampleReplyFields(2);
    struct {
        const char* What;
        TSFieldKind Kind;
        uint32_t Id;
        uint8_t Value;
        std::function<void(const TKelPortRecord&)> Check;
    } Cases[] = {
        {"protocol", FK_ByteKind, KF_PortProtocol + 1, KPP_ArtNet,
         [](const TKelPortRecord& R) { EXPECT_EQ(R.Protocol(), KPP_ArtNet); }},
        {"time-out", FK_Byte, KF_PortTimeout + 1, 9, [](const TKelPortRecord& R) { EXPECT_EQ(R.Timeout(), 9); }},
        {"time-out as a check", FK_Bool, KF_PortTimeout + 1, 7,
         [](const TKelPortRecord& R) { EXPECT_EQ(R.Timeout(), 7); }},
        {"offset mode", FK_Bool, KF_PortOffsetMode + 1, 1,
         [](const TKelPortRecord& R) {
             EXPECT_EQ(R.OffsetMode(), 1);
             // Offset mode on port 1 turns its universe into 2 × 512.
             EXPECT_EQ(R.Universe(), 2 * 512);
         }},
    };
    TKelBox* Box = Hear(F);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Sent().clear();
        uint8_t Value = C.Value;
        EXPECT_TRUE(Box->SetFieldChecked(true, C.Kind, C.Id, &Value, 0, 0));
        ASSERT_EQ(Sent().size(), 1u);
        C.Check(Box->PortEntry(1)->Edited);
        // A port 1 write leaves port 0's edited record untouched.
        EXPECT_EQ(Box->PortEntry(0)->Edited, F.Ports[0]);
        Hear(F);
    }
}

TEST_F(KelBoxesTest, IdentifyMenuItemSendsIdentify)
{
    TKelBox* Box = HearTwoPortBox();
    auto* Menu = New<TMenuEntry>(nullptr);
    TMenuContext Context;
    // The Identify item is offered for the second argument 1 and sends an Identify when clicked;
    // with 3 no such item is built.
    Box->BuildPopupMenu(nullptr, 1, Menu, FK_Text, 0, Box, 0, Context, 0);
    TMenuEntry* Identify = nullptr;
    for (int I = 0; I < Menu->Count(); ++I)
        if (Menu->Items(I)->Caption() == "Identify")
            Identify = Menu->Items(I);
    ASSERT_TRUE(Identify);
    EXPECT_EQ(dynamic_cast<TTarnMenuItem*>(Identify)->Command, 1);
    Identify->Click();
    EXPECT_EQ(LastSentHex(), "0500024b45100001");
    FreeObject(Menu);

    auto* Other = New<TMenuEntry>(nullptr);
    Box->BuildPopupMenu(nullptr, 3, Other, FK_Text, 0, Box, 0, Context, 0);
    for (int I = 0; I < Other->Count(); ++I)
        EXPECT_NE(Other->Items(I)->Caption(), "Identify");
    FreeObject(Other);
}

// Turns a string list into caption and object-value pairs; the list is freed when the unique_ptr
// goes out of scope.
std::vector<std::pair<std::string, intptr_t>> Entries(std::unique_ptr<TStringList, TObjectDeleter> List)
{
    std::vector<std::pair<std::string, intptr_t>> Result;
    for (int I = 0; I < List->Count(); ++I)
        Result.push_back({List->Strings(I), reinterpret_cast<intptr_t>(List->Objects(I))});
    return Result;
}

TEST_F(KelBoxesTest, PickLists)
{
    TReplyFields F = SampleReplyFields(2);
    F.Ports[1].SetMode(KPM_DmxIn);
    TKelBox* Box = Hear(F);
    using TEntries = std::vector<std::pair<std::string, intptr_t>>;
    // The mode list skips values 3 and 4.
    EXPECT_EQ(Entries(Box->GetFieldStrings(FK_ByteKind, KF_PortMode)),
              (TEntries{{"Disabled", 0}, {"DMX Out", 1}, {"DMX In", 2}, {"Pipe other port", 5}}));
    std::vector<intptr_t> Output, Input;
    for (const auto& E : Entries(Box->GetFieldStrings(FK_ByteKind, KF_PortProtocol)))
        Output.push_back(E.second);
    for (const auto& E : Entries(Box->GetFieldStrings(FK_ByteKind, KF_PortProtocol + 1))) {
        Input.push_back(E.second);
        EXPECT_NE(E.first, "Horizon Wyg-Output");
        EXPECT_NE(E.first, "AVAB IPX");
    }
    // Input ports offer fewer protocols: 5, 7 and 12 are missing, among them AVAB IPX and Horizon
    // Wyg-Output.
    EXPECT_EQ(Output, (std::vector<intptr_t>{0, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16}));
    EXPECT_EQ(Input, (std::vector<intptr_t>{0, 2, 4, 6, 8, 9, 10, 13, 14, 15, 16}));
}

// ---- The "Set IP" dialog ----

class TFakeSetIpDialog : public TSetIpDialogLink {
public:
    // Records what the box put into the dialog, and holds the answers the dialog gives back.
    struct TState {
        std::string IpIn, MaskIn;
        bool Dhcp = false;
        int Index = -1;
        // Number of DHCP time-out items the dialog offers; the box's index is used only when it
        // falls below this.
        int Count = 10;
        // What ShowModal returns: 1 is taken as Ok, 2 as cancel.
        int Answer = 1;
        std::string IpOut = "127.0.0.30", MaskOut = "255.255.0.0";
        int Shown = 0;
    };
    explicit TFakeSetIpDialog(TState& S) : FState(S) {}
    void SetIpText(const std::string& Text) override { FState.IpIn = Text; }
    void SetMaskText(const std::string& Text) override { FState.MaskIn = Text; }
    void SetDhcpChecked(bool On) override { FState.Dhcp = On; }
    int DhcpTimeoutCount() override { return FState.Count; }
    int DhcpTimeoutIndex() override { return FState.Index; }
    void SetDhcpTimeoutIndex(int Index) override { FState.Index = Index; }
    // Counts each showing in Shown, then returns Answer.
    int ShowModal() override { return ++FState.Shown, FState.Answer; }
    std::string IpText() override { return FState.IpOut; }
    std::string MaskText() override { return FState.MaskOut; }

private:
    TState& FState;
};

// Opens a fake dialog on the state it is given.
struct TFakeSetIpScreens : TBoxScreenService {
    // Every dialog it opens works on the one state passed in, so the test reads what the box did
    // through it.
    explicit TFakeSetIpScreens(TFakeSetIpDialog::TState& S) : State(S) {}
    std::unique_ptr<TSetIpDialogLink> NewSetIpDialog() override { return std::make_unique<TFakeSetIpDialog>(State); }
    TFakeSetIpDialog::TState& State;
};

TEST_F(KelBoxesTest, IpCellOpensTheSetIpDialog)
{
    TKelBox* Box = HearTwoPortBox();
    TFakeSetIpDialog::TState State;
    TFakeSetIpScreens Screens(State);
    SetBoxScreenService(&Screens);
    uint8_t Dummy = 0;
    // The IP cell opens the dialog instead of writing, so the write returns false.
    EXPECT_FALSE(Box->SetFieldChecked(true, FK_Special, KF_Ip, &Dummy, 0, 0));
    EXPECT_EQ(State.Shown, 1);
    EXPECT_EQ(State.IpIn, "127.0.0.2");
    EXPECT_EQ(State.MaskIn, "255.255.255.0");
    EXPECT_TRUE(State.Dhcp);
    EXPECT_EQ(State.Index, 4);
    EXPECT_EQ(LastSentHex(), "0600024b451000017f00001e0000ffff04");
    EXPECT_EQ(Box->GetStatusText(), "Rebooting");
}

TEST_F(KelBoxesTest, SetIpDialogPreselectsItem2WithoutTheBoxesIndexAndCancelSendsNothing)
{
    TReplyFields F = SampleReplyFields(2);
    // Index 12 lies beyond the dialog's 10 items, so item 2 is preselected.
    F.DhcpIndex = 12;
    TKelBox* Box = Hear(F);
    TFakeSetIpDialog::TState State;
    State.Answer = 2;
    TFakeSetIpScreens Screens(State);
    SetBoxScreenService(&Screens);
    // Answer 2 cancels: nothing is sent.
    Box->ShowSetIpDialog();
    EXPECT_EQ(State.Index, 2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(KelBoxesTest, RepliesWaitingWhenSetIpIsSentDoNotEndTheReboot)
{
    TReplyFields Saved = SampleReplyFields(2);
    Saved.SaveChangesPending = 0;
    TKelBox* Box = Hear(Saved);
    TFakeSetIpDialog::TState State;
    TFakeSetIpScreens Screens(State);
    SetBoxScreenService(&Screens);
    // The box spoke while the dialog was closing; the socket's message comes after Ok.
    Socket->Incoming.push_back({StatusReply(KO_Status, Saved), BoxAddress});
    Box->ShowSetIpDialog();
    EXPECT_EQ(LastSentHex(), "0600024b451000017f00001e0000ffff04");
    Root->ReplyReceived(Socket);
    EXPECT_TRUE(Socket->Incoming.empty());
    // A reply queued before the command does not end the reboot.
    EXPECT_EQ(Box->GetStatusText(), "Rebooting");

    // Resending unsaved settings is the same command.
    Hear(Saved);
    Box->SetSaveChangesFlag(1);
    Socket->Incoming.push_back({StatusReply(KO_Status, Saved), BoxAddress});
    uint8_t Dummy = 0;
    // The status cell with a pending save resends the settings, the same SetIp command; the reply
    // queued before it again leaves the box rebooting.
    Box->SetFieldChecked(true, FK_Special, KF_Status, &Dummy, 0, 0);
    Root->ReplyReceived(Socket);
    EXPECT_EQ(Box->GetStatusText(), "Rebooting");

    // A reply read after the command is the restarted box.
    Hear(Saved);
    EXPECT_EQ(Box->GetStatusText(), "Alive");
}

TEST_F(KelBoxesTest, StatusCellResendsUnsavedSettings)
{
    TKelBox* Box = HearTwoPortBox();
    uint8_t Dummy = 0;
    // With a pending save the status cell resends IP, mask and DHCP index as the box reported
    // them.
    EXPECT_FALSE(Box->SetFieldChecked(true, FK_Special, KF_Status, &Dummy, 0, 0));
    EXPECT_EQ(LastSentHex(), "0600024b451000017f00000200ffffff04");
    HearTwoPortBox();
    Box->SetSaveChangesFlag(0);
    Sent().clear();
    // Without a pending save the status cell sends nothing.
    EXPECT_FALSE(Box->SetFieldChecked(true, FK_Special, KF_Status, &Dummy, 0, 0));
    EXPECT_TRUE(Sent().empty());
}

// ---- Screens ----

TEST_F(KelBoxesTest, SetupFramesAndBrowserImagesComeFromTheScreens)
{
    TKelBox* Box = HearTwoPortBox();
    EXPECT_TRUE(Box->HasSetupFrame());
    EXPECT_TRUE(Root->HasSetupFrame());
    // Without a screen service there is no frame.
    EXPECT_EQ(Box->CreateSetupFrame(nullptr), nullptr);
    struct TNotingScreens : TBoxScreenService {
        TKelBox* FrameBox = nullptr;
        TKelBoxes* FrameRoot = nullptr;
        std::vector<TImageList*> Given;
        TComponent* NewKelFrame(TComponent*, TKelBox* B) override
        {
            FrameBox = B;
            return nullptr;
        }
        TComponent* NewKelBoxesFrame(TComponent*, TKelBoxes* R) override
        {
            FrameRoot = R;
            return nullptr;
        }
        void AttachBrowserImages(TObject*, TImageList* Images, TImageList* States) override
        {
            Given.push_back(Images);
            Given.push_back(States);
        }
    } Screens;
    SetBoxScreenService(&Screens);
    Box->CreateSetupFrame(nullptr);
    Root->CreateSetupFrame(nullptr);
    EXPECT_EQ(Screens.FrameBox, Box);
    EXPECT_EQ(Screens.FrameRoot, Root);

    // The images are taken from the global Imagedata, which is freed below.
    New<TImagedata>(nullptr);
    std::vector<TImageList*>& Given = Screens.Given;
    Box->AttachBrowser(nullptr);
    Root->AttachBrowser(nullptr);
    // Both box and root pass the same two image lists, first TarnNetImages, then StateImages.
    EXPECT_EQ(Given, (std::vector<TImageList*>{Imagedata->TarnNetImages, Imagedata->StateImages,
                                                Imagedata->TarnNetImages, Imagedata->StateImages}));
    FreeObject(Imagedata);
}

// ---- Predefined boxes and "TarnBoxes.def" ----

TEST_F(KelBoxesTest, BoxesDefFileLivesInTheProgramsFolder)
{
    // By default the file sits next to the program, until another folder is set.
    EXPECT_EQ(Root->GetBoxesDefFileName(), IncludeTrailingBackslash(ExtractFilePath(ParamStr(0))) + "TarnBoxes.def");
    Root->SetBoxesDefFolder("C:\\somewhere");
    EXPECT_EQ(Root->GetBoxesDefFileName(), "C:\\somewhere\\TarnBoxes.def");
}

TEST_F(KelBoxesTest, SaveBoxesDefWritesEveryPredefinedBox)
{
    TTempFolder Folder;
    Root->SetBoxesDefFolder(Folder.Path());
    HearTwoPortBox();
    TKelBox* First = Root->AddPredefinedBox();
    Root->SetBoxIp(First, "127.0.0.5");
    // Ranges are stored as Min1, Max1, Min2 and Max2 for each address.
    Root->SetBoxRanges(First, 1, 512, 10, 20);
    TKelBox* Second = Root->AddPredefinedBox();
    Root->SetBoxIp(Second, "127.0.0.6");
    Root->SetBoxRanges(Second, 100, 200, 1, 1);
    // The file lists predefined boxes only: the heard box is left out; each address maps to its
    // net name and gets its own section of ranges.
    Root->SaveBoxesDef("", "WanBoxes");
    EXPECT_EQ(ReadFileText(Folder.File()),
              "[WanBoxes]\r\n127.0.0.5=KEL2-10-00:00:00\r\n127.0.0.6=KEL2-10-00:00:00\r\n"
              "[127.0.0.5]\r\nMin1=1\r\nMax1=512\r\nMin2=10\r\nMax2=20\r\n"
              "[127.0.0.6]\r\nMin1=100\r\nMax1=200\r\nMin2=1\r\nMax2=1\r\n");

    // The list is written anew; a deleted box's own section stays.
    Root->DeleteChild(First, true);
    Root->SaveBoxesDef("", "WanBoxes");
    TIniFile Ini(Folder.File());
    TStringList* Keys = New<TStringList>();
    Ini.ReadSection("WanBoxes", Keys);
    EXPECT_EQ(Keys->CommaText(), "127.0.0.6");
    FreeObject(Keys);
    EXPECT_EQ(Ini.ReadInteger("127.0.0.5", "Max1", 0), 512);
}

TEST_F(KelBoxesTest, BoxesDefThatCannotBeWrittenRaises)
{
    TKelBox* Box = Root->AddPredefinedBox();
    Root->SetBoxIp(Box, "127.0.0.5");
    Root->SetBoxesDefFolder("C:\\no\\such\\folder\\anywhere");
    // A folder that does not exist makes the save throw EIniFileException.
    EXPECT_THROW(Root->SaveBoxesDef("", "WanBoxes"), EIniFileException);
}

TEST_F(KelBoxesTest, BoxIpAndRangesOnlyForTheRootsOwnBoxes)
{
    auto* Loose = New<TKelBox>(KM_Kel2_10, "00:00:00");
    // A box that is not the root's child is left as it was: no address and no ranges.
    Root->SetBoxIp(Loose, "127.0.0.5");
    Root->SetBoxRanges(Loose, 1, 2, 3, 4);
    EXPECT_EQ(Loose->Ip(), 0u);
    EXPECT_EQ(Loose->Max2(), 0);
    FreeObject(Loose);
    TKelBox* Box = Root->AddPredefinedBox();
    // An unreadable address leaves IP 0; a readable one makes the box findable by FindBoxByIp.
    Root->SetBoxIp(Box, "not an address");
    EXPECT_EQ(Box->Ip(), 0u);
    Root->SetBoxIp(Box, "127.0.0.5");
    EXPECT_EQ(Box->GetIpText(), "127.0.0.5");
    EXPECT_EQ(Root->FindBoxByIp(IpOfOctets(127, 0, 0, 5)), Box);
}

// ---- DMX ranges and pool frames ----

TEST_F(KelBoxesTest, PredefinedRangesGoThroughThePoolLink)
{
    TKelBox* Box = Root->AddPredefinedBox();
    Root->SetBoxIp(Box, "127.0.0.5");
    Box->SetPortMode(0, KPM_DmxOut);
    Box->SetPortProtocol(0, KPP_TarnNetPool);
    Box->SetPortSubnet(0, 3);
    Box->SetPortUniverse(0, 4);
    Box->EnableOutputBlock(0, true);
    // Ranges 11 to 20 are one based: the sent slice starts at 10 and holds 10 levels, so level 10
    // is the first sent.
    Root->SetBoxRanges(Box, 11, 20, 0, 0);
    struct TSend {
        uint8_t Group;
        uint16_t Universe;
        uint16_t Start;
        std::vector<uint8_t> Levels;
    };
    std::vector<TSend> Sends;
    // Each send carries the port's group 3 and universe 4 and targets the box itself.
    Root->PoolLink = [&](uint8_t G, uint16_t U, uint16_t Start, TCustomKelBox* To, std::span<const uint8_t> L) {
        EXPECT_EQ(To, Box);
        Sends.push_back({G, U, Start, {L.begin(), L.end()}});
    };
    TObjMessage Refresh;
    Refresh.Msg = OM_Refresh;
    TDmxBlock* Block = Box->GetOutputArea()->GetBlock(0);
    Block->SetLevel(10, 99);
    Root->Dispatch(Refresh);
    ASSERT_EQ(Sends.size(), 1u);
    EXPECT_EQ(Sends[0].Group, 3);
    EXPECT_EQ(Sends[0].Universe, 4);
    EXPECT_EQ(Sends[0].Start, 10);
    ASSERT_EQ(Sends[0].Levels.size(), 10u);
    EXPECT_EQ(Sends[0].Levels[0], 99);

    // Unchanged levels send nothing; a change inside the range sends again, and after 4001 ms the
    // range is resent even unchanged.
    Root->Dispatch(Refresh);
    EXPECT_EQ(Sends.size(), 1u);
    Block->SetLevel(19, 7);
    Root->Dispatch(Refresh);
    EXPECT_EQ(Sends.size(), 2u);
    FakeClock.Advance(4001);
    Root->Dispatch(Refresh);
    EXPECT_EQ(Sends.size(), 3u);

    // The full range 1..512 sends all 512 levels from start 0.
    Root->SetBoxRanges(Box, 1, 512, 0, 0);
    Block->SetLevel(0, 1);
    Root->Dispatch(Refresh);
    ASSERT_EQ(Sends.size(), 4u);
    EXPECT_EQ(Sends[3].Start, 0);
    EXPECT_EQ(Sends[3].Levels.size(), 512u);
}

TEST_F(KelBoxesTest, OnlyAPredefinedBoxSendsItsRanges)
{
    for (bool Predefined : {true, false}) {
        SCOPED_TRACE(Predefined ? "predefined" : "no longer predefined");
        TKelBox* Box = Root->AddPredefinedBox();
        Box->SetPortMode(0, KPM_DmxOut);
        Box->SetPortProtocol(0, KPP_TarnNetPool);
        Box->EnableOutputBlock(0, true);
        Root->SetBoxRanges(Box, 1, 512, 0, 0);
        // The box keeps the output blocks it was given.
        Box->SetPredefined(Predefined);
        int Sends = 0;
        Root->PoolLink = [&](uint8_t, uint16_t, uint16_t, TCustomKelBox*, std::span<const uint8_t>) { ++Sends; };
        Box->ResendDmxRanges();
        EXPECT_EQ(Sends, Predefined ? 1 : 0);
        Root->PoolLink = nullptr;
    }
}

TEST_F(KelBoxesTest, PoolFrameReachesTheSendersInputBlock)
{
    TKelBox* Box = HearTwoPortBox();
    // Two input blocks, only block 1 enabled.
    Box->SetInputBlockCount(2, 0);
    Box->EnableInputBlock(1, true);
    // 517 bytes: byte 4 selects input block 1 and bytes 5 to 516 hold its 512 levels.
    std::vector<uint8_t> Frame(517, 0);
    Frame[0] = 3;
    Frame[4] = 1;
    Frame[5] = 42;
    Frame[516] = 43;
    Root->PoolFrameReceived(BoxAddress, Frame);
    TDmxBlock* Block = Box->GetInputArea()->GetBlock(1);
    EXPECT_EQ(Block->GetLevel(0), 42);
    EXPECT_EQ(Block->GetLevel(511), 43);
    // Byte 4 set to 2 aims at another block, and a 5-byte frame has no levels: block 1 keeps 42.
    Frame[4] = 2;
    Frame[5] = 1;
    Root->PoolFrameReceived(BoxAddress, Frame);
    Root->PoolFrameReceived(BoxAddress, std::span(Frame).first(5));
    EXPECT_EQ(Block->GetLevel(0), 42);
}

TEST_F(KelBoxesTest, CompressedPoolOnlyWhenEveryMulticastBoxTakesIt)
{
    TReplyFields New = SampleReplyFields(2);
    New.Firmware = KelFirmware(1, 5, 4, 0);
    TKelBox* Recent = Hear(New);
    EXPECT_TRUE(Root->AcceptsCompressedPool(nullptr));
    EXPECT_TRUE(Root->AcceptsCompressedPool(Recent));
    TKelBox* Predefined = Root->AddPredefinedBox();
    EXPECT_TRUE(Root->AcceptsCompressedPool(nullptr));
    // A predefined box is left out of the check for all, yet does not accept it itself.
    EXPECT_FALSE(Root->AcceptsCompressedPool(Predefined));
    Root->HandleAnnouncement(Announcement(OtherMac, "New Box", 1, 44), IpOfOctets(127, 0, 0, 8));
    // An announced entry with no firmware makes the root refuse the compressed pool for all.
    EXPECT_FALSE(Root->AcceptsCompressedPool(nullptr));
}

} // namespace
