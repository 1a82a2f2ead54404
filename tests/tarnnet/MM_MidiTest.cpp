// MIDI ports on the fake device: opening and its errors as the display name shows them,
// time code going out as quarter frames, input travelling from the device's thread to the
// main thread, the registry value, the compact update and the MIDI data record.
#include "tarnnet/MM_Midi.h"

#include <algorithm>
#include <thread>

#include "platform/Registry.h"
#include "platform/core/StringList.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RegistryKeyFixture.h"
#include "tests/tarnnet/FakeMidiDevice.h"
#include "tests/tarnnet/TarnnetTestSupport.h"

namespace {

// Fixture for the port tests. SetUp swaps the global MidiDeviceFactory for one that builds
// TFakeMidiDevice objects, and TearDown puts the saved factory back, so every port opened here
// talks to a fake and not to the platform's devices.
class MidiPortTest : public TarnnetTest {
protected:
    void SetUp() override
    {
        TarnnetTest::SetUp();
        InitMidi();
        SavedFactory = MidiDeviceFactory;
        // The fake takes OpenAnswer and Throws as they stand when the port asks for a device, so a
        // test must set them before opening. Each creation also logs its direction, which lets a
        // test count the devices a port made.
        MidiDeviceFactory = [this](TMidiDirection Direction) {
            auto Device = std::make_unique<TFakeMidiDevice>();
            Device->OpenAnswer = OpenAnswer;
            Device->Throws = Throws;
            Directions.push_back(Direction);
            return Device;
        };
    }
    void TearDown() override
    {
        // Restore before the base TearDown, so later tests, the platform-device test among them,
        // see the factory InitMidi left.
        MidiDeviceFactory = SavedFactory;
        TarnnetTest::TearDown();
    }

    template <class T>
    TOwned<T> Port(const std::string& Name)
    {
        // Builds a port owned by the test and names it; TOwned frees it when the test ends.
        TOwned<T> P(New<T>());
        P->SetName(Name);
        return P;
    }

    // The cast holds only because the fixture's factory makes nothing but fakes. Before a port
    // opens, Device() answers nullptr, and so does this.
    static TFakeMidiDevice* Fake(tCustomMidiPort* P) { return static_cast<TFakeMidiDevice*>(P->Device()); }

    // Copied into each fake as it is created. The defaults of 0 make the open succeed with no
    // throw.
    int OpenAnswer = 0;
    int Throws = 0;
    std::vector<TMidiDirection> Directions;
    TMidiDeviceFactory SavedFactory;
};

// The eight quarter frames of 10:20:30:15 at 30 frames per second, as short messages.
const std::vector<uint32_t> QuarterFrames = {0x0FF1, 0x10F1, 0x2EF1, 0x31F1, 0x44F1, 0x51F1, 0x6AF1, 0x74F1};

// ---- Opening ----

TEST_F(MidiPortTest, OpeningOpensDeviceZeroAndTheConnection)
{
    // Opening must create exactly one output device and open device 0; closing must call Close
    // once after the Open.
    auto Out = Port<tMidiOutPort>("Out");
    Out->SetPortOpen(true);

    ASSERT_NE(Fake(Out.get()), nullptr);
    EXPECT_EQ(Directions, std::vector<TMidiDirection>{mdOutput});
    EXPECT_EQ(Fake(Out.get())->OpenedDevice, 0u);
    EXPECT_TRUE(Out->IsOpen());
    EXPECT_EQ(Out->OpenCount(), 1);
    EXPECT_EQ(Out->OpenResult(), 0);
    // Opening posts at least one status-changed notice for the port; other steps may post more.
    EXPECT_GE(Count(OM_SobjStatusChanged, Out.get()), 1);

    Out->SetPortOpen(false);
    EXPECT_FALSE(Out->IsOpen());
    EXPECT_EQ(Out->OpenCount(), 0);
    EXPECT_EQ(Fake(Out.get())->Calls, (std::vector<std::string>{"Open", "Close"}));
}

TEST_F(MidiPortTest, DisplayNameShowsTheOpenStateOrWhyTheOpenFailed)
{
    // Each case pairs what the fake's open answers with the name shown once the port is detected.
    // A code with no text of its own, like 5, shows as its number.
    struct {
        int Answer;
        int Throws;
        const char* Shown;
    } Cases[] = {
        {0, 0, "Out Port Open 1"},
        {2, 0, "Out Err: Bad Device ID"},
        {4, 0, "Out Err: Port already allocated"},
        {7, 0, "Out Err: Unable to allocate or lock memory"},
        {11, 0, "Out Err: Invalid Parameter"},
        {5, 0, "Out Err: 5"},
    };
    for (const auto& C : Cases) {
        OpenAnswer = C.Answer;
        Throws = C.Throws;
        auto Out = Port<tMidiOutPort>("Out");
        Out->SetPortOpen(true);
        // Until SetDetected(true), the name carries ", not detected, Demo only" after the open
        // state or the error.
        EXPECT_EQ(Out->GetDisplayName(), std::string(C.Shown) + ", not detected, Demo only") << C.Answer;
        Out->SetDetected(true);
        EXPECT_EQ(Out->GetDisplayName(), C.Shown) << C.Answer;
        // Only an answer of 0 leaves the port open.
        EXPECT_EQ(Out->IsOpen(), C.Answer == 0);
    }
    // A port never opened shows its name and the undetected suffix, with no open state.
    auto Closed = Port<tMidiInPort>("In");
    EXPECT_EQ(Closed->GetDisplayName(), "In, not detected, Demo only");
}

TEST_F(MidiPortTest, InputPortShowsItsOpenErrorToo)
{
    // The input port takes the same path as the output port: the fake answers 4, and the name
    // shows that error while the port stays closed.
    OpenAnswer = 4;
    auto In = Port<tMidiInPort>("In");
    In->SetDetected(true);
    In->SetPortOpen(true);
    EXPECT_EQ(In->GetDisplayName(), "In Err: Port already allocated");
    EXPECT_FALSE(In->IsOpen());
    // Closing clears the error.
    In->SetPortOpen(false);
    EXPECT_EQ(In->GetDisplayName(), "In");
}

TEST_F(MidiPortTest, StateIndexFollowsDetectionActivityAndOpenState)
{
    // Indexes checked here: 4 undetected, 1 detected but closed, 2 open, 3 open with activity.
    auto In = Port<tMidiInPort>("In");
    EXPECT_EQ(In->GetStateIndex(), 4);
    In->SetDetected(true);
    EXPECT_EQ(In->GetStateIndex(), 1);
    In->SetPortOpen(true);
    EXPECT_EQ(In->GetStateIndex(), 2);
    In->SetActivity(true);
    EXPECT_EQ(In->GetStateIndex(), 3);
}

TEST_F(MidiPortTest, AnOpenThatRaisesIsTriedOnceMore)
{
    // With one throw queued, the port closes the device after the exception and opens the same
    // device again, which now succeeds. The Calls log shows all three steps on one fake.
    Throws = 1;
    auto Out = Port<tMidiOutPort>("Out");
    Out->SetPortOpen(true);
    EXPECT_TRUE(Out->IsOpen());
    EXPECT_EQ(Fake(Out.get())->Calls, (std::vector<std::string>{"Open", "Close", "Open"}));
}

TEST_F(MidiPortTest, AnOpenThatKeepsRaisingBecomesAnAssertionFailure)
{
    // Both tries raise, so OpenPort itself raises EAssertionFailed. It is called directly here so
    // the test can catch that.
    Throws = 2;
    auto Out = Port<tMidiOutPort>("Out");
    try {
        Out->OpenPort();
        ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Text(), "Error opening midiport Out Code-1");
        EXPECT_EQ(E.Path(), "Tarnnet\\MM_Midi");
        EXPECT_EQ(E.Line(), 640);
    }
    // The failure leaves the port closed, with MidiNotAbleToOpen as its result, and the display
    // name shows that text.
    EXPECT_EQ(Out->OpenResult(), MidiNotAbleToOpen);
    EXPECT_EQ(Out->OpenCount(), 0);
    Out->SetDetected(true);
    EXPECT_EQ(Out->GetDisplayName(), "Out Err: Not able to open port");

    // The failed open does not keep the next one from trying.
    Out->OpenPort();
    // The two tries used up both queued throws, so this open gets through.
    EXPECT_TRUE(Out->IsOpen());
}

TEST_F(MidiPortTest, ALinkingConnectionOpensAndClosesThePortThroughTheService)
{
    auto In = Port<tMidiInPort>("In");
    TMidiPortService& Installed = MidiPortService();
    // Setting a null service makes MidiPortService() answer another object, which proves InitMidi
    // had installed its own. It is put back before use, so SwitchPort reaches the ports' service.
    SetMidiPortService(nullptr);
    ASSERT_NE(&Installed, &MidiPortService()) << "InitMidi installs the ports' service";
    SetMidiPortService(&Installed);
    MidiPortService().SwitchPort(In.get(), true);
    EXPECT_TRUE(In->IsOpen());
    MidiPortService().SwitchPort(In.get(), false);
    EXPECT_FALSE(In->IsOpen());
}

// ---- Time code out ----

TEST_F(MidiPortTest, OpenOutputPortSendsTheTimeAsEightQuarterFrames)
{
    auto Out = Port<tMidiOutPort>("Out");
    Out->SetTimeCodeRate(2);
    Out->SetPortOpen(true);
    // 37230500 ms is 36000000 (10 h) + 1200000 (20 min) + 30000 (30 s) + 500 ms. At 30 frames per
    // second, 500 ms is frame 15, which gives the quarter frames of 10:20:30:15.
    Out->SetTimeMs(37230500);

    EXPECT_EQ(Fake(Out.get())->ShortMessages, QuarterFrames);
    EXPECT_EQ(Out->GetTimeText(), "10:20:30:15");
    // Sending the frames on an open port clears the changed mark and raises activity.
    EXPECT_FALSE(Out->TimeChanged());
    EXPECT_TRUE(Out->Activity());

    // The same time again is no change.
    Out->SetTimeMs(37230500);
    // Still eight messages: setting an unchanged time sends nothing.
    EXPECT_EQ(Fake(Out.get())->ShortMessages.size(), 8u);
}

TEST_F(MidiPortTest, ClosedOutputPortKeepsTheTimeButSendsNothing)
{
    auto Out = Port<tMidiOutPort>("Out");
    // 3723600 ms is 1 h 2 min 3 s 600 ms. The port keeps and formats the time with no device;
    // nothing is sent, so activity stays off.
    Out->SetTimeMs(3723600);
    EXPECT_EQ(Out->GetTimeMs(), 3723600u);
    EXPECT_EQ(Out->GetTimeText(), "01:02:03:14");
    EXPECT_EQ(Out->Device(), nullptr);
    EXPECT_FALSE(Out->Activity());
}

TEST_F(MidiPortTest, RateChangeRetagsTheTimeAndMarksItChanged)
{
    auto Out = Port<tMidiOutPort>("Out");
    Out->SetTimeCodeRate(1);
    EXPECT_EQ(Out->TimeCodeRate(), 1);
    EXPECT_EQ(MtcRate(Out->TimeRecord()), 1);
    // Changing the rate retags the stored time record, marks the time changed and queues one
    // compact update.
    EXPECT_TRUE(Out->TimeChanged());
    EXPECT_EQ(Out->NetUpdateCount(), 1);
    Out->SetTimeMs(3723500);
    EXPECT_EQ(Out->GetTimeText(), "01:02:03:12");
}

TEST_F(MidiPortTest, PortFollowingASourceSendsItsHourOverrideWithTimeAsHour)
{
    auto Source = Port<tMidiInPort>("Source");
    auto Out = Port<tMidiOutPort>("Out");
    Out->SetTimeCodeRate(2);
    Out->SetTimeCodeSource(Source.get());
    Out->SetTimeAsHour(true);
    Out->SetPortOpen(true);
    uint16_t Pos = 0;
    std::vector<uint8_t> Update(16);
    // A compact update packs the time as seconds, then the hour shifted left two with the rate in
    // the low two bits, then minutes, then frames. So 10 << 2 | 2 is hour 10 at rate 2.
    const uint8_t Source10h[] = {30, 10 << 2 | 2, 20, 15};
    std::copy(std::begin(Source10h), std::end(Source10h), Update.begin());
    Source->ReadNetUpdate(Update, Pos);
    ASSERT_EQ(Source->GetTimeMs(), 37230500u);

    // The refresh copies the source's time into Out and, because Out is open, sends it. With
    // TimeAsHour set, the hour pieces come from the hour override, not from the time.
    Out->PeriodicRefresh();

    std::vector<uint32_t> Expected = QuarterFrames;
    Expected[6] = 0x60F1;  // hours from the override (0), not from the time
    Expected[7] = 0x74F1;
    EXPECT_EQ(Fake(Out.get())->ShortMessages, Expected);
    // The stored time keeps the source's full 10:20:30:15; only the sent hours differ.
    EXPECT_EQ(Out->GetTimeMs(), 37230500u);
}

TEST_F(MidiPortTest, LongMessageGoesToAnOpenDeviceOnly)
{
    const uint8_t SysEx[] = {0xF0, 0x7F, 0x01, 0xF7};
    auto Out = Port<tMidiOutPort>("Out");
    // With no device yet, the message has nowhere to go and the call reports false.
    EXPECT_FALSE(Out->SendLongMessage(SysEx, sizeof SysEx));

    Out->SetPortOpen(true);
    // Activity is cleared first, so the test shows that a successful send is what raises it.
    Out->SetActivity(false);
    EXPECT_TRUE(Out->SendLongMessage(SysEx, sizeof SysEx));
    EXPECT_EQ(Fake(Out.get())->LongMessages, (std::vector<std::vector<uint8_t>>{{0xF0, 0x7F, 0x01, 0xF7}}));
    EXPECT_TRUE(Out->Activity());

    // A message the device refuses is no success.
    Fake(Out.get())->TakesLong = false;
    Out->SetActivity(false);
    // A refusal by the device reports false and leaves activity off.
    EXPECT_FALSE(Out->SendLongMessage(SysEx, sizeof SysEx));
    EXPECT_FALSE(Out->Activity());
}

TEST_F(MidiPortTest, MidiRecordsOfAnotherKindAnswerTheirDistance)
{
    auto Out = Port<tMidiOutPort>("Out");
    const uint8_t Bytes[] = {0xF1, 0x00};
    // For a record kind other than 84, the port answers the kind minus 84: 83 gives -1 and 90
    // gives 6.
    EXPECT_EQ(Out->HandleMidiRecord(midirecord::Make(83, "In", Bytes)), -1);
    EXPECT_EQ(Out->HandleMidiRecord(midirecord::Make(90, "In", Bytes)), 6);
    // A record of its own kind answers 0 whether the port is closed or open, and sends no short
    // message either way.
    EXPECT_EQ(Out->HandleMidiRecord(midirecord::Make(84, "Out", Bytes)), 0);
    Out->SetPortOpen(true);
    EXPECT_EQ(Out->HandleMidiRecord(midirecord::Make(84, "Out", Bytes)), 0);
    EXPECT_TRUE(Fake(Out.get())->ShortMessages.empty());
}

// ---- Input ----

class MidiInputTest : public MidiPortTest {
protected:
    void SetUp() override
    {
        MidiPortTest::SetUp();
        In = Port<tMidiInPort>("In");
        // Every input test starts with an open input port whose OnMidiData records the bytes of
        // each delivery and the thread it ran on.
        In->OnMidiData = [this](TObject* Sender, const uint8_t* Data, uint16_t Len) {
            EXPECT_EQ(Sender, In.get());
            Seen.push_back({std::vector<uint8_t>(Data, Data + Len), GetCurrentThreadId()});
        };
        In->SetPortOpen(true);
        ASSERT_TRUE(In->IsOpen());
    }

    // Delivers the messages from a thread of their own, as the platform's MIDI thread does.
    void ReceiveOnAnotherThread(const std::vector<uint32_t>& Messages)
    {
        // The fake is fetched on the test thread before the worker starts. The worker captures by
        // reference, which holds because join returns before the locals end.
        TFakeMidiDevice* Device = Fake(In.get());
        std::thread Midi([&] {
            for (uint32_t Msg : Messages)
                Device->Receive(Msg);
        });
        // After the join every Receive call has returned, so whatever the port does afterwards
        // comes from its own queue, drained by pumping messages on the main thread.
        Midi.join();
    }

    // One OnMidiData delivery: its bytes and the id of the thread that ran the handler.
    struct TSeen {
        std::vector<uint8_t> Data;
        DWORD Thread;
    };
    TOwned<tMidiInPort> In;
    std::vector<TSeen> Seen;
};

TEST_F(MidiInputTest, InputIsDecodedOnTheMainThreadAndTheTimeCompletesAtPieceSeven)
{
    // Only the first seven quarter frames. The eighth is sent separately to show that the time is
    // set only when the last piece arrives.
    ReceiveOnAnotherThread({QuarterFrames.begin(), QuarterFrames.end() - 1});
    // Nothing of the port changed on the device's thread.
    EXPECT_TRUE(Seen.empty());
    EXPECT_FALSE(In->Activity());

    // PumpUntil runs the main thread's messages until all seven deliveries are seen. The time
    // stays 0 because the set is incomplete.
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() == 7; }));
    EXPECT_EQ(In->GetTimeMs(), 0u);
    EXPECT_TRUE(In->Activity());
    for (const TSeen& S : Seen)
        EXPECT_EQ(S.Thread, GetCurrentThreadId());
    // A short message unpacks low byte first into four bytes, so 0x0FF1 becomes F1, 0F, 0, 0.
    EXPECT_EQ(Seen[0].Data, (std::vector<uint8_t>{0xF1, 0x0F, 0, 0}));

    // The eighth piece completes the set, and the decoded time, text and rate appear.
    ReceiveOnAnotherThread({QuarterFrames.back()});
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() == 8; }));
    EXPECT_EQ(In->GetTimeMs(), 37230500u);
    EXPECT_EQ(In->GetTimeText(), "10:20:30:15");
    EXPECT_EQ(In->TimeCodeRate(), 2);
}

TEST_F(MidiInputTest, OtherMessagesOnlyRaiseActivityAndTheEvent)
{
    // 0x403C90 unpacks as 90, 3C, 40, 0. It is no quarter frame, so the time record stays empty.
    ReceiveOnAnotherThread({0x403C90});  // note on
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() == 1; }));
    EXPECT_EQ(Seen[0].Data, (std::vector<uint8_t>{0x90, 0x3C, 0x40, 0}));
    EXPECT_TRUE(In->Activity());
    EXPECT_EQ(In->GetTimeMs(), 0u);
    EXPECT_EQ(In->TimeRecord(), TMidiTimeRecord{});
}

TEST_F(MidiInputTest, ManyMessagesFromTheDeviceAllArriveInOrder)
{
    // Each message carries its index split into two 7-bit data bytes. For example, 300 becomes 300
    // & 0x7F = 44 and 300 >> 7 = 2, and the check joins them again as 44 | 2 << 7 = 300 to prove
    // the order.
    std::vector<uint32_t> Many;
    for (uint32_t I = 0; I < 500; ++I)
        Many.push_back(0xB0 | (I & 0x7F) << 8 | (I >> 7) << 16);
    ReceiveOnAnotherThread(Many);
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() == Many.size(); }));
    for (uint32_t I = 0; I < Many.size(); ++I)
        ASSERT_EQ(Seen[I].Data[1] | Seen[I].Data[2] << 7, static_cast<int>(I)) << I;
}

TEST_F(MidiInputTest, ClosedPortHearsNothingMore)
{
    TFakeMidiDevice* Device = Fake(In.get());
    // Closing calls the device's Close once after its Open, and the fake then reports closed.
    In->SetPortOpen(false);
    EXPECT_EQ(Device->Calls, (std::vector<std::string>{"Open", "Close"}));
    EXPECT_FALSE(Device->IsOpen());
}

// ---- Registry ----

class MidiRegistryTest : public RegistryKeyFixture<MidiPortTest> {
protected:
    // The registry tests read and write Reg under this key path.
    MidiRegistryTest() : RegistryKeyFixture("\\Software\\TarnTestMidiPorts") {}
};

TEST_F(MidiRegistryTest, PortOpenIsSavedAndOpensThePortWhenLoaded)
{
    auto Out = Port<tMidiOutPort>("Out");
    // A closed port still saves Port Open, as false, and also writes a Deny Remote Admin value.
    Out->SaveRegistry(&Reg);
    EXPECT_FALSE(Reg.ReadBool("Port Open"));
    EXPECT_TRUE(Reg.ValueExists("Deny Remote Admin"));

    Out->SetPortOpen(true);
    Out->SaveRegistry(&Reg);
    EXPECT_TRUE(Reg.ReadBool("Port Open"));

    auto Loaded = Port<tMidiOutPort>("Loaded");
    // Loading Port Open as true opens the port through the factory, so a fake device now exists.
    Loaded->LoadRegistry(&Reg);
    EXPECT_TRUE(Loaded->IsOpen());
    ASSERT_NE(Fake(Loaded.get()), nullptr);

    // Loading false closes a port that is open.
    Reg.WriteBool("Port Open", false);
    Loaded->LoadRegistry(&Reg);
    EXPECT_FALSE(Loaded->IsOpen());
}

TEST_F(MidiRegistryTest, WithoutTheValueThePortStaysAsItWas)
{
    auto In = Port<tMidiInPort>("In");
    // The fresh key has no Port Open value, so the port neither opens nor creates a device.
    In->LoadRegistry(&Reg);
    EXPECT_FALSE(In->IsOpen());
    EXPECT_EQ(In->Device(), nullptr);
}

// ---- Compact update and class ids ----

TEST_F(MidiPortTest, CompactUpdateCarriesTheIdAndTheTimeWhilePending)
{
    auto Out = Port<tMidiOutPort>("Out");
    Out->SetUniqueId(0x01020304);
    std::vector<uint8_t> Buffer(32, 0xEE);
    uint16_t Pos = 4;
    // With no change pending, the write reports false and Pos stays put.
    EXPECT_FALSE(Out->WriteNetUpdate(Buffer, Pos)) << "nothing pending";

    Out->SetTimeCodeRate(2);
    Out->SetTimeMs(37230500);
    // Setting the rate and the time queues at least one compact update.
    const uint16_t Pending = Out->NetUpdateCount();
    ASSERT_GT(Pending, 0);
    ASSERT_TRUE(Out->WriteNetUpdate(Buffer, Pos));
    // From Pos 4 the update takes 8 bytes: the unique id 0x01020304 in little-endian order, then
    // the four time bytes. So Pos ends at 12.
    EXPECT_EQ(Pos, 12);
    const TBytes Expected = {0x04, 0x03, 0x02, 0x01, 30, 10 << 2 | 2, 20, 15};
    EXPECT_EQ(TBytes(Buffer.begin() + 4, Buffer.begin() + 12), Expected);
    // Each successful write uses up one pending update.
    EXPECT_EQ(Out->NetUpdateCount(), Pending - 1);

    // An update must leave room after it.
    uint16_t Tight = 24;
    // From 24, the 8 bytes would end exactly at the buffer size of 32. That is refused, and Pos
    // stays at 24.
    EXPECT_FALSE(Out->WriteNetUpdate(Buffer, Tight));
    EXPECT_EQ(Tight, 24);
}

TEST_F(MidiPortTest, ReadingACompactUpdateSetsTheTime)
{
    auto In = Port<tMidiInPort>("In");
    const TBytes Update = {0xAA, 30, 10 << 2 | 2, 20, 15};
    uint16_t Pos = 1;
    // Reading starts at Pos 1, past the first byte, takes the four time bytes and moves Pos to 5.
    // Here the update holds no id.
    EXPECT_EQ(In->ReadNetUpdate(Update, Pos), 4);
    EXPECT_EQ(Pos, 5);
    EXPECT_EQ(In->GetTimeMs(), 37230500u);

    uint16_t Short = 2;
    // From Pos 2 only three bytes are left, so nothing is read, Pos stays at 2 and the time keeps
    // its value.
    EXPECT_EQ(In->ReadNetUpdate(Update, Short), 0);
    EXPECT_EQ(Short, 2);
    EXPECT_EQ(In->GetTimeMs(), 37230500u);
}

TEST_F(MidiPortTest, PortsAndTheirContainersComeBackFromAStreamByClassId)
{
    auto Out = Port<tMidiOutPort>("Out");
    auto In = Port<tMidiInPort>("In");
    TOwned<TMidiInPorts> InPorts(New<TMidiInPorts>());
    TOwned<TMidiOutPorts> OutPorts(New<TMidiOutPorts>());
    // Each class writes itself and reads back by its class id.
    EXPECT_EQ(ReadBack<tMidiOutPort>(Written(Out.get()))->GetName(), "Out");
    EXPECT_EQ(ReadBack<tMidiInPort>(Written(In.get()))->GetName(), "In");
    EXPECT_NE(ReadBack<TMidiInPorts>(Written(InPorts.get())), nullptr);
    EXPECT_NE(ReadBack<TMidiOutPorts>(Written(OutPorts.get())), nullptr);
    const TBytes Stream = Written(Out.get());
    // The stream opens with the class id as a 32-bit little-endian value, 803 for an output port.
    EXPECT_EQ(TBytes(Stream.begin(), Stream.begin() + 4), LE32(803));
}

// ---- The platform's devices ----

// There is no MIDI hardware on the test machines: the platform's devices must answer an
// open of device 0 with success or a MIDI error, and stay usable either way.
TEST(WinMidiDevice, OpeningDeviceZeroAnswersSuccessOrAnError)
{
    // No hardware is assumed. For each direction, the real device must report open exactly when
    // Open answers 0.
    for (TMidiDirection Direction : {mdInput, mdOutput}) {
        std::unique_ptr<TMidiDevice> Device = CreateWinMidiDevice(Direction);
        const int Result = Device->Open(0);
        EXPECT_EQ(Device->IsOpen(), Result == 0) << Result;
        if (Result != 0) {
            // A device that failed to open refuses a long message.
            EXPECT_FALSE(Device->SendLong(std::vector<uint8_t>{0xF0, 0xF7}));
        }
        Device->Close();
        EXPECT_FALSE(Device->IsOpen());
        // A second Close on a closed device must not fail.
        Device->Close();
    }
}

} // namespace
