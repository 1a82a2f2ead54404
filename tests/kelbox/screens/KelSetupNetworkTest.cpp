// The box settings frame of a simulated box, in the private network namespace beside the
// box simulator: what the frame's controls do reaches that box as its commands. The tests
// skip unless they run beside the simulator (tests/kelbox/beside_boxsim.py).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Components/serialport/SerPortCtl.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/screens/BoxScreens.h"
#include "kelbox/screens/KelPortFrm.h"
#include "kelbox/screens/KelSetup.h"
#include "platform/Timer.h"
#include "platform/core/Clock.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tarnnet/sockets/NetSocket.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/core/SConstants.h"
#include "tests/kelbox/BoxSimControl.h"
#include "tests/support/MessagePump.h"

namespace {

class KelFrameBesideTheBoxSimulator : public testing::Test {
protected:
    void SetUp() override
    {
        // The test runs only when TBoxSimSession::Available() reports the simulator; otherwise it
        // is skipped before Control is opened or any box object is made.
        if (!TBoxSimSession::Available())
            GTEST_SKIP() << "needs the box simulator";
        ASSERT_TRUE(Control.Open());
        New<TImagedata>(nullptr);
        OpenNotifyWindow();
        InitKelBoxes();
        InstallBoxScreens();
        Root = CreateKelBoxes(false);
        Root->OpenSockets(nullptr);
        ASSERT_FALSE(Root->InitFailed());
        // The root's poll timer object is disabled after the sockets open, so its ticks do not run
        // between the test's steps.
        Root->PollTimerObject()->SetEnabled(false);
    }
    void TearDown() override
    {
        // The frame is freed first, while the box it shows and the root that owns that box still
        // exist.
        Frame.reset();
        FreeObject(Root);
        CloseNotifyWindow();
        FreeObject(Imagedata);
    }

    // Scans the root's sub objects in order and returns the first TKelBox with this MAC whose
    // configuration has arrived. It returns nullptr until then, which is what PumpUntil waits on.
    TKelBox* Configured(const TKelMac& Mac)
    {
        for (int32_t I = 0; I < Root->GetSubCount(); ++I)
            if (auto* Box = dynamic_cast<TKelBox*>(Root->GetSubObject(I)); Box && Box->Mac() == Mac && Box->ConfigReceived())
                return Box;
        return nullptr;
    }

    TBoxSimSession Control;
    TKelBoxes* Root = nullptr;
    std::unique_ptr<TKelFrame, TObjectDeleter> Frame;
};

}  // namespace

TEST_F(KelFrameBesideTheBoxSimulator, TheFramesControlsReachTheBox)
{
    const char* MacText = "02:4b:45:10:00:51";
    const TKelMac Mac{0x02, 0x4B, 0x45, 0x10, 0x00, 0x51};
    ASSERT_TRUE(Control.AddBox(MacText, "kel2-10,name=Framed"));
    ASSERT_TRUE(PumpUntil([&] { return Configured(Mac) != nullptr; }));
    TKelBox* Box = Configured(Mac);
    Frame.reset(static_cast<TKelFrame*>(Box->CreateSetupFrame(nullptr)));
    ASSERT_NE(Frame, nullptr);

    // Since marks the simulator's log position, so WaitHex counts only commands logged after it;
    // one entry for the MAC means the action sent exactly one command.
    int Since = Control.NextLogIndex();
    TKelPortFrame* Port = Frame->KelPortFrame1;
    // Picks whichever of DmxIn and DmxOut port 1 does not show now, so the change is real in both
    // cases. The change handler is then called directly.
    Port->PM1->SetItemIndex(Port->PM1->ItemIndex() == KPM_DmxIn ? KPM_DmxOut : KPM_DmxIn);
    Port->PM1Change(Port->PM1);
    EXPECT_EQ(Control.WaitHex(1, "KO_SetPorts", MacText, Since).size(), 1u);

    Since = Control.NextLogIndex();
    Frame->LedsOn->SetChecked(!Frame->LedsOn->Checked());
    EXPECT_EQ(Control.WaitHex(1, "KO_SetLeds", MacText, Since).size(), 1u);

    Since = Control.NextLogIndex();
    Frame->IdentifyClick(Frame->Identify);
    EXPECT_EQ(Control.WaitHex(1, "KO_Identify", MacText, Since).size(), 1u);

    // The box answers: its activity ticks blink the LED.
    ASSERT_TRUE(Box->Open());
    // Two ticks in a row: the first must change the LED's state, and the second must bring it back
    // to Before.
    const TLedState Before = Frame->ComLed1->State();
    TMessage Tick{};
    Tick.Msg = OM_Tick;
    Box->Dispatch(Tick);
    const TLedState After = Frame->ComLed1->State();
    Box->Dispatch(Tick);
    EXPECT_NE(After, Before);
    EXPECT_EQ(Frame->ComLed1->State(), Before);
}
