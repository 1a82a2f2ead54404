/*
 * Tests the box setup frame, TKelFrame, against boxes that the KelBoxesTest fixture hears as
 * replies. The tests cover one port frame per port, rebinding with SetBox, letting go of a deleted
 * box, the commands its switches send, LED blinks on activity, refreshes and rebinding on
 * broadcast object messages, the SetIp dialog and the name edit. SetUp installs the box screens
 * and opens the image data and the notify window after the base fixture; TearDown undoes this in
 * reverse, freeing the frame first. Tests clear Sent() before the action whose commands they count
 * and read the last command through LastSentHex().
 */
#include "kelbox/screens/KelSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Components/serialport/SerPortCtl.h"
#include "Components/xc/XcCheckBox.h"
#include "browser/SMultiControl.h"
#include "browser/TarnEdit.h"
#include "kelbox/KelHooks.h"
#include "kelbox/screens/BoxScreens.h"
#include "kelbox/screens/KelPortFrm.h"
#include "kelbox/screens/SetIp.h"
#include "platform/Application.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/kelbox/KelBoxesFixture.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

using TFramePtr = std::unique_ptr<TKelFrame, TObjectDeleter>;

// The root of the box tests with the hub's window, so that the frame's watcher hears the
// object messages the tests broadcast.
class KelFrames : public KelBoxesTest {
protected:
    // The base SetUp runs first, so the root and its boxes exist before the screens and the notify
    // window that the frame's watcher listens on.
    void SetUp() override
    {
        KelBoxesTest::SetUp();
        InstallBoxScreens();
        New<TImagedata>(nullptr);
        OpenNotifyWindow();
    }
    void TearDown() override
    {
        // The frame goes before the notify window closes and before the base fixture frees the
        // boxes it refers to.
        Frame.reset();
        CloseNotifyWindow();
        FreeObject(Imagedata);
        KelBoxesTest::TearDown();
    }

    // The fixture owns the frame it makes; opening another frame frees the previous one through
    // the unique_ptr.
    TKelFrame* Open(TKelBox* Box)
    {
        Frame.reset(static_cast<TKelFrame*>(Box->CreateSetupFrame(nullptr)));
        return Frame.get();
    }
    TKelBox* HearEightPortBox() { return Hear(keltest::SampleReplyFields(8), KO_Status8, IpOfOctets(127, 0, 0, 3)); }

    // Lists "caption@top" for each TKelPortFrame in ScrollBox1, in control order. Including the
    // top shows the stacking: "Port 2@153" means the second frame sits 153 pixels below the first.
    static std::vector<std::string> PortCaptions(TKelFrame* F)
    {
        std::vector<std::string> Captions;
        for (int I = 0; I < F->ScrollBox1->ControlCount(); ++I)
            if (auto* Port = dynamic_cast<TKelPortFrame*>(F->ScrollBox1->Controls(I)))
                Captions.push_back(Port->GroupBox1->Caption() + "@" + std::to_string(Port->Top()));
        return Captions;
    }

    TFramePtr Frame;
};

}  // namespace

TEST_F(KelFrames, OnePortFramePerPortAndABoxBoundAfterReplacesThem)
{
    TKelBox* Two = HearTwoPortBox();
    TKelFrame* F = Open(Two);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Box(), Two);
    // The port frames are stacked at 153 pixels per port, so port 1 sits at 0 and port 2 at 153.
    EXPECT_EQ(PortCaptions(F), (std::vector<std::string>{"Port 1@0", "Port 2@153"}));
    EXPECT_EQ(F->IP->Caption(), Two->GetIpText());
    EXPECT_EQ(F->Label4->Caption(), "Firmware " + Two->GetFirmwareText());
    EXPECT_EQ(F->BoxName->BoundObject(), Two);
    EXPECT_EQ(F->BoxName->MyLabel(), F->Label1);
    EXPECT_FALSE(F->DEBUG->Visible());
    EXPECT_FALSE(F->XcCheckBox1->Visible());
    EXPECT_EQ(F->XcCheckBox1->Caption(), "Expose to ACN");
    EXPECT_EQ(F->XcCheckBox1->Alignment()->Alignment(), agTopRight);
    EXPECT_EQ(F->XcCheckBox1->Alignment()->Spacing(), 4);
    EXPECT_TRUE(F->XcCheckBox1->GlyphFlat());
    EXPECT_EQ(F->XcCheckBox1->BiDiMode(), bdLeftToRight);
    EXPECT_FALSE(F->XcCheckBox1->ParentBiDiMode());
    // The checkbox's place in the frame, as left, top, right and bottom.
    EXPECT_EQ(F->XcCheckBox1->BoundsRect(), TRect(190, 82, 287, 99));
    // The IP button takes the frame's colour and keeps the back colour it was built with.
    EXPECT_TRUE(F->IP->ParentColor());
    EXPECT_EQ(F->IP->Color(), F->Color());
    EXPECT_EQ(F->IP->BackColor(), clBlack);

    TKelBox* Eight = HearEightPortBox();
    // Binding the eight-port box rebuilds the list, so the last frame sits at 7 * 153 = 1071.
    F->SetBox(Eight);
    const std::vector<std::string> Captions = PortCaptions(F);
    ASSERT_EQ(Captions.size(), 8u);
    EXPECT_EQ(Captions.back(), "Port 8@" + std::to_string(7 * 153));
    // Going back to the two-port box must remove the six extra frames, not stack new ones over
    // them.
    F->SetBox(Two);
    EXPECT_EQ(PortCaptions(F).size(), 2u) << "the frames of the box bound before went";
}

TEST_F(KelFrames, EveryPortFrameIsAsNarrowAsItsGroup)
{
    TKelFrame* F = Open(HearEightPortBox());
    for (int I = 0; I < F->ScrollBox1->ControlCount(); ++I)
        if (auto* Port = dynamic_cast<TKelPortFrame*>(F->ScrollBox1->Controls(I))) {
            SCOPED_TRACE(Port->GroupBox1->Caption());
            // Each port frame's width ends 2 pixels past the right edge of its group box.
            EXPECT_EQ(Port->Width(), Port->GroupBox1->Left() + Port->GroupBox1->Width() + 2);
        }
}

// A predefined box is entered with two ports until its first reply tells its model.
TEST_F(KelFrames, APredefinedBoxsFirstReplyGivesTheFrameOnePortFramePerReportedPort)
{
    TKelBox* Predefined = Root->AddPredefinedBox();
    Root->SetBoxIp(Predefined, "127.0.0.5");
    TKelFrame* F = Open(Predefined);
    ASSERT_EQ(PortCaptions(F).size(), 2u);
    // The second port frame is looked up by the name PF1 so that the same pointer can be compared
    // after the growth.
    TComponent* Second = F->FindComponent("PF1");

    Hear(keltest::SampleReplyFields(8), KO_Status8, IpOfOctets(127, 0, 0, 5));
    ASSERT_EQ(Predefined->PortCount(), 8);
    const std::vector<std::string> Captions = PortCaptions(F);
    ASSERT_EQ(Captions.size(), 8u);
    EXPECT_EQ(Captions.back(), "Port 8@" + std::to_string(7 * 153));
    EXPECT_EQ(F->FindComponent("PF1"), Second) << "a frame kept (it may be showing a dialog)";
    EXPECT_EQ(F->KelPortFrame1->Box(), Predefined);
}

TEST_F(KelFrames, TheFramesLetGoOfABoxThatIsDeleted)
{
    TKelBox* Box = HearTwoPortBox();
    TKelFrame* F = Open(Box);
    // A port frame bound alone to port 1, with no setup frame around it, shows that a port frame
    // lets go of the box by its own means.
    std::unique_ptr<TKelPortFrame, TObjectDeleter> Alone(New<TKelPortFrame>(nullptr));
    Alone->SetBox(Box);
    Alone->SetPort(1);
    // Deleting a different box must leave both bindings untouched.
    Root->DeleteChild(HearEightPortBox(), true);
    EXPECT_EQ(F->Box(), Box) << "another box going changes nothing";

    Root->DeleteChild(Box, true);
    EXPECT_EQ(F->Box(), nullptr);
    EXPECT_EQ(F->BoxName->BoundObject(), nullptr);
    EXPECT_EQ(F->KelPortFrame1->Box(), nullptr);
    EXPECT_EQ(Alone->Box(), nullptr) << "a port frame lets go by itself";
    // Once the box is gone, the Identify click, the LED switch and a port's T1 switch must send
    // nothing.
    Sent().clear();
    F->IdentifyClick(F->Identify);
    F->LedsOn->SetChecked(!F->LedsOn->Checked());
    F->KelPortFrame1->T1->SetChecked(!F->KelPortFrame1->T1->Checked());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(KelFrames, TheFramesLetGoOfTheBoxWhenItsRootIsFreed)
{
    TKelFrame* F = Open(HearTwoPortBox());
    // Root is freed and set to null here; both the frame and its port frame must then show no box.
    FreeAndNil(Root);
    EXPECT_EQ(F->Box(), nullptr);
    EXPECT_EQ(F->KelPortFrame1->Box(), nullptr);
}

TEST_F(KelFrames, TheSwitchesSendOneCommandAndTheRefreshNone)
{
    TKelFrame* F = Open(HearTwoPortBox());
    Sent().clear();
    const bool LedsWereOn = F->LedsOn->Checked();
    F->LedsOn->SetChecked(!LedsWereOn);
    ASSERT_EQ(Sent().size(), 1u);
    // The LED command starts with 0700, and its last byte is ff for on or 00 for off, taken from
    // the state before the toggle.
    EXPECT_EQ(LastSentHex().substr(0, 4), "0700");
    EXPECT_EQ(LastSentHex().substr(LastSentHex().size() - 2), LedsWereOn ? "00" : "ff");
    EXPECT_EQ(F->LedsOn->Checked(), !LedsWereOn);
    // Refreshing reloads the controls from the box; setting them this way must not echo a command
    // back to it.
    F->Refresh();
    EXPECT_EQ(Sent().size(), 1u);

    F->CheckBox1->SetChecked(!F->CheckBox1->Checked());
    ASSERT_EQ(Sent().size(), 2u);
    // CheckBox1 sends a command starting 0b00, and Identify one starting 0500.
    EXPECT_EQ(LastSentHex().substr(0, 4), "0b00");

    F->IdentifyClick(F->Identify);
    ASSERT_EQ(Sent().size(), 3u);
    EXPECT_EQ(LastSentHex().substr(0, 4), "0500");
}

TEST_F(KelFrames, TheLedBlinksWithTheBoxsActivityOnly)
{
    TKelBox* Box = HearTwoPortBox();
    TKelBox* Other = HearEightPortBox();
    TKelFrame* F = Open(Box);
    ASSERT_TRUE(Box->Open());
    // Activity from another box leaves the LED off. Each activity of the open bound box flips the
    // LED: lsOff to lsOn, then back to lsOff.
    BroadcastObjMessage(OM_Activity, Other, 0);
    EXPECT_EQ(F->ComLed1->State(), lsOff);
    BroadcastObjMessage(OM_Activity, Box, 0);
    EXPECT_EQ(F->ComLed1->State(), lsOn);
    BroadcastObjMessage(OM_Activity, Box, 0);
    EXPECT_EQ(F->ComLed1->State(), lsOff);
    Box->SetOpen(false);
    BroadcastObjMessage(OM_Activity, Box, 0);
    EXPECT_EQ(F->ComLed1->State(), lsOff) << "a closed box's activity lights nothing";
}

TEST_F(KelFrames, AChangeBelowTheBoxRefreshesAndAnExchangeOfTheBoxRebinds)
{
    TKelBox* Box = HearTwoPortBox();
    TKelBox* Other = HearEightPortBox();
    TKelFrame* F = Open(Box);
    // The "stale" caption shows whether a refresh took place: a refresh replaces it with the box's
    // IP text.
    F->IP->SetCaption("stale");
    BroadcastObjMessage(OM_DataChanged, Other, 0);
    EXPECT_EQ(F->IP->Caption(), "stale");
    BroadcastObjMessage(OM_DataChanged, Box, 0);
    EXPECT_EQ(F->IP->Caption(), Box->GetIpText());

    // An object below the box: the frame and every port frame show the box again.
    std::unique_ptr<TTarnObject, TObjectDeleter> Below(New<TTarnObject>());
    // An object owned by the box: its OM_DataChanged must refresh the frame and every port frame.
    // Setting PM1 to -1 shows that the port frames were refreshed too.
    Below->SetOwner(Box);
    auto* Second = dynamic_cast<TKelPortFrame*>(F->FindComponent("PF1"));
    ASSERT_NE(Second, nullptr);
    const int Mode = Second->PM1->ItemIndex();
    F->IP->SetCaption("stale");
    Second->PM1->SetItemIndex(-1);
    BroadcastObjMessage(OM_DataChanged, Below.get(), 0);
    EXPECT_EQ(F->IP->Caption(), Box->GetIpText());
    EXPECT_EQ(Second->PM1->ItemIndex(), Mode);

    // In OM_SObjExchanged the sender is the object being replaced and the parameter is its
    // replacement. Only an exchange of the bound box rebinds, here to the eight-port box.
    BroadcastObjMessage(OM_SObjExchanged, Other, reinterpret_cast<intptr_t>(Box));
    EXPECT_EQ(F->Box(), Box) << "another object's exchange leaves the frame";
    BroadcastObjMessage(OM_SObjExchanged, Box, reinterpret_cast<intptr_t>(Other));
    EXPECT_EQ(F->Box(), Other);
    EXPECT_EQ(PortCaptions(F).size(), 8u);
}

TEST_F(KelFrames, TheIpOpensSetIpForTheBox)
{
    keltest::TReplyFields Fields = keltest::SampleReplyFields(2);
    // A DHCP index of 0 must open the dialog showing "No DHCP" with DHCP unchecked.
    Fields.DhcpIndex = 0;
    TKelFrame* F = Open(Hear(Fields));
    std::string Timeout;
    bool Dhcp = true;
    // The scripted answer reads the dialog's fields and then cancels, so the click must send
    // nothing.
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        auto* D = dynamic_cast<TSetIpCheck*>(Form);
        Timeout = D ? D->ComboBox1->Text() : "";
        Dhcp = D && D->DHCP->Checked();
        return mrCancel;
    });
    Sent().clear();
    F->IPclick(F->IP);
    EXPECT_EQ(Timeout, "No DHCP");
    EXPECT_FALSE(Dhcp);
    EXPECT_TRUE(Sent().empty()) << "cancelled";
}

// The IP control's own click and its double click each open the dialog once.
TEST_F(KelFrames, AClickOrADoubleClickOnTheIpOpensSetIp)
{
    TKelFrame* F = Open(HearTwoPortBox());
    // The frame is placed on a shown form so that its controls have windows and the posted mouse
    // messages reach Panel1.
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm(300, 480));
    F->SetParent(Form.get());
    Form->Show();
    Pump();
    int Opened = 0;
    auto Answer = [&] {
        ScriptedDialogs().AnswerShowModal([&](TObject* Dialog) {
            Opened += dynamic_cast<TSetIpCheck*>(Dialog) ? 1 : 0;
            return mrCancel;
        });
    };
    Answer();
    // The IP control's centre in its parent's coordinates, which are the coordinates the clicks
    // are posted to Panel1 with.
    const int X = F->IP->Left() + F->IP->Width() / 2;
    const int Y = F->IP->Top() + F->IP->Height() / 2;
    Click(F->Panel1->Handle(), X, Y);
    EXPECT_EQ(Opened, 1);
    Answer();
    // The double click is posted together with the button-up that follows it, and Pump delivers
    // both. Opened going from 1 to 2 means the double click opened the dialog exactly once.
    PostMessageA(F->Panel1->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(X, Y));
    PostMessageA(F->Panel1->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    Pump();
    EXPECT_EQ(Opened, 2);
    F->SetParent(nullptr);
}

TEST_F(KelFrames, TheNameEditSendsATypedNameAndShowsARenameUnlessTyping)
{
    keltest::TReplyFields Fields = keltest::SampleReplyFields(2);
    TKelFrame* F = Open(Hear(Fields));
    std::unique_ptr<TForm, TObjectDeleter> Form(MakeForm(300, 480));
    F->SetParent(Form.get());
    Form->Show();
    Pump();
    TTarnEdit* Name = F->BoxName;
    EXPECT_EQ(Name->Text(), Fields.Name);
    // Focuses the edit, selects everything and types, so that Text replaces the whole name.
    auto Type = [&](const std::string& Text) {
        Name->SetFocus();
        Name->SelectAll();
        TypeText(Name->Handle(), Text);
    };

    Sent().clear();
    Type("Front");
    // Return commits the typed name: exactly one command, starting 0400.
    PressKey(Name->Handle(), VK_RETURN);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(LastSentHex().substr(0, 4), "0400") << "the name command";
    EXPECT_EQ(Name->Text(), "Front");

    // The box reports a name: the edit shows it, but not over a name being typed.
    Fields.Name = "Back";
    // With the edit not being typed in, a reported name replaces the text; after Type without
    // Return, a later report must leave the typed text.
    Hear(Fields);
    EXPECT_EQ(Name->Text(), "Back");
    Type("Typing");
    Fields.Name = "Other";
    Hear(Fields);
    EXPECT_EQ(Name->Text(), "Typing");
    F->SetParent(nullptr);
}
