// The box root on real sockets beside the box simulator, in the private network
// namespace: what the simulator's boxes send reaches the list, and what the list sends
// reaches the boxes byte for byte. The tests skip unless they run beside the simulator
// (tests/kelbox/beside_boxsim.py).
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelbox/KelBoxes.h"
#include "platform/IniFile.h"
#include "platform/Timer.h"
#include "platform/core/Clock.h"
#include "tarnnet/sockets/NetSocket.h"
#include "tests/kelbox/BoxSimControl.h"
#include "tests/kelbox/KelDatagrams.h"
#include "tests/support/MessagePump.h"

namespace {

using keltest::HexText;

// Runs the box root on its own platform sockets against the simulator. Received datagrams are
// handled only while PumpUntil pumps messages, and timed behaviour follows FakeClock alone.
class KelBoxesWithTheBoxSimulator : public testing::Test {
protected:
    void SetUp() override
    {
        if (!TBoxSimSession::Available())
            GTEST_SKIP() << "needs the box simulator";
        // The channel is opened before the root exists, so a missing simulator stops the test
        // before any sockets are made.
        ASSERT_TRUE(Control.Open());
        InitKelBoxes();
        SetClock(&FakeClock);
        Root = CreateKelBoxes(false);
        // With no socket passed in, the root makes its own, unlike the capturing socket of
        // KelBoxesFixture.
        Root->OpenSockets(nullptr);
        ASSERT_FALSE(Root->InitFailed());
        // Polls and ticks run when a test calls them.
        Root->PollTimerObject()->SetEnabled(false);
    }

    void TearDown() override
    {
        FreeObject(Root);
        SetClock(nullptr);
    }

    // Finds any listed box with the MAC, whether it is only announced or already configured;
    // returns nullptr when there is none.
    TCustomKelBox* Listed(const TKelMac& Mac)
    {
        for (int32_t I = 0; I < Root->GetSubCount(); ++I)
            if (auto* Box = dynamic_cast<TCustomKelBox*>(Root->GetSubObject(I)); Box && Box->Mac() == Mac)
                return Box;
        return nullptr;
    }

    // An announced box is not a TKelBox, so this stays nullptr until the configuration reply has
    // turned it into one.
    TKelBox* Configured(const TKelMac& Mac)
    {
        auto* Box = dynamic_cast<TKelBox*>(Listed(Mac));
        return Box && Box->ConfigReceived() ? Box : nullptr;
    }

    TFakeClock FakeClock{7000000};
    // Being a session, it removes every box a test added when the fixture is destroyed, so boxes
    // do not carry over into the next test.
    TBoxSimSession Control;
    TKelBoxes* Root = nullptr;
};

TEST_F(KelBoxesWithTheBoxSimulator, AnnouncedBoxIsReplacedInPlaceOnceConfigured)
{
    const TKelMac Stage{0x02, 0x4B, 0x45, 0x10, 0x00, 0x41};
    const TKelMac Fresh{0x02, 0x4B, 0x45, 0x20, 0x00, 0x42};
    // Stage is configured first, so the announced box lands at index 1.
    ASSERT_TRUE(Control.AddBox("02:4b:45:10:00:41", "kel2-10,name=Stage"));
    ASSERT_TRUE(PumpUntil([&] { return Configured(Stage) != nullptr; }));
    // The true argument adds Fresh unconfigured, so it only announces itself.
    ASSERT_TRUE(Control.AddBox("02:4b:45:20:00:42", "kel2-10/100,name=Fresh", true));
    ASSERT_TRUE(PumpUntil([&] { return Listed(Fresh) != nullptr; }));

    TCustomKelBox* Announced = Listed(Fresh);
    const int32_t Index = Root->IndexOfSub(Announced);
    EXPECT_EQ(Index, 1);
    EXPECT_FALSE(Is<TKelBox>(Announced));
    EXPECT_EQ(Announced->GetModelName(), "Uninitialized");
    EXPECT_EQ(Announced->GetStoredName(), "Fresh");
    EXPECT_TRUE(Announced->Open());

    // Taken before the call, so the wait sees only datagrams sent from here on.
    const int Since = Control.NextLogIndex();
    Announced->SetIp("127.0.0.62", "255.255.0.0", 0);
    const auto SetIp = Control.WaitHex(1, "KO_SetIp", "02:4b:45:20:00:42", Since);
    ASSERT_EQ(SetIp.size(), 1u);
    EXPECT_EQ(SetIp[0], "0600024b452000427f00003e0000ffff00");

    ASSERT_TRUE(PumpUntil([&] { return Configured(Fresh) != nullptr; }));
    TKelBox* Box = Configured(Fresh);
    // The configured box takes the announced one's index and the count stays 2, which shows a
    // replacement rather than an addition.
    EXPECT_EQ(Root->IndexOfSub(Box), Index);
    EXPECT_EQ(Root->GetSubCount(), 2);
    EXPECT_EQ(Box->GetModelName(), "KEL2-10/100");
    EXPECT_EQ(Box->PortCount(), 2);
    EXPECT_EQ(Box->GetStoredName(), "Fresh");
    EXPECT_EQ(IpText(Box->ConfiguredIp()), "127.0.0.62");
    EXPECT_EQ(IpText(Box->NetMask()), "255.255.0.0");
    EXPECT_EQ(Box->GetStatusText(), "Alive");
}

TEST_F(KelBoxesWithTheBoxSimulator, ModeEditReachesTheBoxAsSetPorts)
{
    const TKelMac Mac{0x02, 0x4B, 0x45, 0x10, 0x00, 0x43};
    ASSERT_TRUE(Control.AddBox("02:4b:45:10:00:43", "kel2-10,name=Edit Me"));
    ASSERT_TRUE(PumpUntil([&] { return Configured(Mac) != nullptr; }));
    TKelBox* Box = Configured(Mac);
    const TKelPortRecord Port0 = Box->PortEntry(0)->Reported;
    TKelPortRecord Port1 = Box->PortEntry(1)->Reported;
    ASSERT_EQ(Port1.Mode(), KPM_DmxOut);

    const int Since = Control.NextLogIndex();
    uint8_t Mode = KPM_DmxIn;
    // KF_PortMode + 1 addresses port 1's mode field.
    EXPECT_TRUE(Box->SetFieldChecked(true, FK_ByteKind, KF_PortMode + 1, &Mode, 0, 0));
    const auto SetPorts = Control.WaitHex(1, "KO_SetPorts", "02:4b:45:10:00:43", Since);
    ASSERT_EQ(SetPorts.size(), 1u);
    Port1.SetMode(KPM_DmxIn);
    // The expected bytes are rebuilt from the records the box reported, with only port 1's mode
    // changed, so port 0 must be resent unchanged.
    EXPECT_EQ(SetPorts[0], "0200024b45100043"
                           "00000000" +
                               HexText(Port0.Bytes) + HexText(Port1.Bytes));

    // Waits until the box itself reports the new mode; only then is the edit no longer pending.
    ASSERT_TRUE(PumpUntil([&] { return Box->GetPortMode(1) == KPM_DmxIn; }));
    EXPECT_FALSE(Box->PortEditsPending());
    EXPECT_EQ(Box->GetFieldText(FK_ByteKind, KF_PortMode + 1, 0, 0), "DMX In");
}

TEST_F(KelBoxesWithTheBoxSimulator, SilentBoxTurnsNotAliveAtTheEleventhSecond)
{
    const TKelMac Mac{0x02, 0x4B, 0x45, 0x80, 0x00, 0x44};
    ASSERT_TRUE(Control.AddBox("02:4b:45:80:00:44", "kel8,name=Quiet"));
    ASSERT_TRUE(PumpUntil([&] { return Configured(Mac) != nullptr; }));
    TKelBox* Box = Configured(Mac);
    ASSERT_TRUE(Control.Silence("02:4b:45:80:00:44"));
    // The fake clock stands still while messages are handled, so a reply that was still
    // on its way stamps the same contact time; no messages are handled between the ticks.
    FakeClock.Advance(10400);
    Root->PollTimer(nullptr);
    EXPECT_EQ(Box->GetStatusText(), "Alive");
    FakeClock.Advance(200);
    Root->PollTimer(nullptr);
    EXPECT_EQ(Box->GetStatusText(), "Not Alive");
    // A silent box turns Not Alive but stays listed.
    EXPECT_EQ(Root->GetSubCount(), 1);
}

TEST_F(KelBoxesWithTheBoxSimulator, PredefinedBoxIsPolledByUnicastAndWrittenToTheBoxesFile)
{
    const TKelMac Mac{0x02, 0x4B, 0x45, 0x80, 0x00, 0x45};
    TKelBox* Predefined = Root->AddPredefinedBox();
    Root->SetBoxIp(Predefined, "127.0.0.45");
    Root->SetBoxRanges(Predefined, 1, 100, 1, 512);
    ASSERT_TRUE(Control.AddBox("02:4b:45:80:00:45", "kel8,addr=127.0.0.45,name=Far Away"));

    const int Since = Control.NextLogIndex();
    // The poll timer is disabled, so this call alone sends the poll.
    Root->PollTimer(nullptr);
    const auto Polls = Control.WaitHex(1, "KO_Poll", "", Since);
    ASSERT_EQ(Polls.size(), 1u);
    EXPECT_EQ(Polls[0], "00000000");
    // The single destination shows the poll went by unicast to the predefined address and port,
    // not as a broadcast.
    EXPECT_EQ(Control.LoggedDestinations("KO_Poll", Since), std::vector<std::string>{"127.0.0.45:37895"});

    ASSERT_TRUE(PumpUntil([&] { return Predefined->ConfigReceived(); }));
    EXPECT_EQ(Predefined->Mac(), Mac);
    EXPECT_EQ(Predefined->GetModelName(), "KEL8");
    EXPECT_EQ(Predefined->PortCount(), 8);
    EXPECT_EQ(Predefined->GetStoredName(), "Far Away");
    // The reply fills in the predefined box instead of listing a second one.
    EXPECT_EQ(Root->GetSubCount(), 1);

    Root->PollTimer(nullptr);
    // The count includes the first poll, because Since is unchanged.
    EXPECT_EQ(Control.WaitHex(2, "KO_Poll", "", Since).size(), 2u);

    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    const std::string Folder = std::string(Temp) + "kelbox_net_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(Folder.c_str(), nullptr);
    Root->SetBoxesDefFolder(Folder);
    // The section name given here is where the expected address entry and the Max1 and Max2 ranges
    // set earlier (100 and 512) are looked up.
    Root->SaveBoxesDef("", "WanBoxes");
    const std::string File = Root->GetBoxesDefFileName();
    {
        TIniFile Ini(File);
        EXPECT_EQ(Ini.ReadString("WanBoxes", "127.0.0.45", ""), "KEL8-80:00:45");
        EXPECT_EQ(Ini.ReadInteger("127.0.0.45", "Max1", 0), 100);
        EXPECT_EQ(Ini.ReadInteger("127.0.0.45", "Max2", 0), 512);
    }
    // EXPECT failures do not end the test, so this cleanup runs whatever the checks found.
    DeleteFileA(File.c_str());
    RemoveDirectoryA(Folder.c_str());
}

TEST_F(KelBoxesWithTheBoxSimulator, MalformedDatagramsListNoPhantomBox)
{
    const TKelMac Mac{0x02, 0x4B, 0x45, 0x10, 0x00, 0x46};
    // Raw key-value text that Malformed splices into each request.
    const std::string MacText = "\"mac\": \"02:4b:45:10:00:46\"";
    ASSERT_TRUE(Control.AddBox("02:4b:45:10:00:46", "kel2-10,name=Odd"));
    ASSERT_TRUE(PumpUntil([&] { return Configured(Mac) != nullptr; }));
    TKelBox* Box = Configured(Mac);
    // Silenced, so the regular replies stop while the crafted datagrams are sent explicitly.
    ASSERT_TRUE(Control.Silence("02:4b:45:10:00:46"));

    ASSERT_TRUE(Control.Malformed("zero_mac", MacText));
    ASSERT_TRUE(Control.Malformed("truncated", MacText + ", \"length\": 7"));
    ASSERT_TRUE(Control.Malformed("long_name", MacText + ", \"name_length\": 200"));
    ASSERT_TRUE(Control.Malformed("other_model", MacText));
    // The box started as kel2-10; seeing KM_Kel8 shows the other_model datagram was handled.
    ASSERT_TRUE(PumpUntil([&] { return Box->Model() == KM_Kel8; }));
    EXPECT_EQ(Box->PortCount(), 8);
    // The 200-character name is cut to at most 31 characters and still starts with the original
    // name.
    EXPECT_LE(Box->GetStoredName().size(), 31u);
    EXPECT_EQ(Box->GetStoredName().substr(0, 3), "Odd");
    // Neither the zero MAC nor the truncated datagram adds a box.
    EXPECT_EQ(Root->GetSubCount(), 1);
}

} // namespace
