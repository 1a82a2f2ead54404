/*
 * Drives the Set IP dialog as a user would, through a scripted dialog service that answers each
 * ShowModal and records beeps and message boxes. The free tests check the dialog's layout, its
 * list of DHCP timeouts, how dotted texts fill the four IP and four mask octet edits, and which
 * typed octets Ok accepts. A refused Ok beeps once, and the dialog is shown again with the typing
 * still in place. The fixture tests open the dialog from a heard box through ShowSetIpDialog, then
 * check the values it showed, the bytes sent and that no dialog is left among the application's
 * components. Cases reset the scripted service first, so queued answers and recorded calls don't
 * carry over.
 */
#include "kelbox/screens/SetIp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelbox/KelHooks.h"
#include "kelbox/screens/BoxScreens.h"
#include "platform/Application.h"
#include "platform/core/SysUtils.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/app/ScreenText.h"
#include "tests/kelbox/KelBoxesFixture.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

using TDialogPtr = std::unique_ptr<TSetIpCheck, TObjectDeleter>;

TDialogPtr NewDialog()
{
    // The dialog is owned by Application, and the unique_ptr hands it to TObjectDeleter when the
    // test ends.
    return TDialogPtr(New<TSetIpCheck>(Application));
}

std::vector<std::string> OctetTexts(const std::array<TkMaskEdit*, 4>& Edits)
{
    // One text per edit, in edit order, so index 0 is the first octet.
    std::vector<std::string> Texts;
    for (TkMaskEdit* Edit : Edits)
        Texts.push_back(Trim(Edit->Text()));
    return Texts;
}

// The user replaces an octet: an empty text empties it.
void TypeOctet(TkMaskEdit* Edit, const std::string& Text)
{
    // Focus first so the keys reach this edit; SelectAll makes the typing replace the whole octet,
    // and Delete on a full selection leaves it empty.
    Edit->SetFocus();
    Edit->SelectAll();
    if (Text.empty())
        PressKey(Edit->Handle(), VK_DELETE);
    else
        TypeText(Edit->Handle(), Text);
}

// The user presses Ok; answers what the form's modal result became.
int PressOk(TSetIpCheck* Dialog)
{
    // The click at 10,10 lands inside the button; the modal result is read after the click's
    // handlers ran, so a refused Ok shows up here as a result other than mrOk.
    Click(Dialog->Button1->Handle(), 10, 10);
    return Dialog->ModalResult();
}

int Beeps()
{
    // Counts the beeps among all recorded calls; each beep also has to carry MB_OK, checked once
    // per beep.
    int N = 0;
    for (const TDialogCall& Call : ScriptedDialogs().Calls())
        if (Call.Kind == dkBeep) {
            EXPECT_EQ(Call.Flags, static_cast<uint32_t>(MB_OK));
            ++N;
        }
    return N;
}

std::vector<std::string> DottedOctets(const std::string& Dotted)
{
    // Starts with one empty octet so every character has a place: "" gives {""}, "1..2" gives
    // {"1", "", "2"}; nothing is checked or converted.
    std::vector<std::string> Octets{""};
    for (char C : Dotted)
        if (C == '.')
            Octets.emplace_back();
        else
            Octets.back() += C;
    return Octets;
}

// Compared entry by entry with the combo's items, so every character, spacing included, has to
// match.
const std::vector<std::string> DhcpTimeoutTexts{
    "No DHCP",
    "2 seconds",
    "6 seconds (2+4)",
    "14 seconds (6+8)",
    "30 seconds (14+16)",
    "1 minute 2 seconds  (30+32) ",
    "2 minites 6 seconds (62+64)",
    "4 minutes 14 seconds (126+128)",
    "8 minutes30 Seconds  (254+256)",
    "17 minutes 2 seconds (510+512)",
};

}

TEST(SetIpCheck, IsTheSmallSetIpFormWithItsControls)
{
    TDialogPtr Dialog = NewDialog();
    EXPECT_EQ(Dialog->Name(), "SetIpCheck");
    EXPECT_EQ(Dialog->Caption(), "Set IP");
    EXPECT_EQ(Dialog->BorderStyle(), bsSingle);
    EXPECT_EQ(Dialog->BorderIcons(), TBorderIcons{biSystemMenu});
    EXPECT_EQ(Dialog->Position(), poScreenCenter);
    EXPECT_EQ(Dialog->ClientWidth(), 209);
    EXPECT_EQ(Dialog->ClientHeight(), 154);
    EXPECT_EQ(Dialog->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Dialog->Font()->Size(), 8);

    // IP row and mask row share these lefts; the rows differ only in top, 16 against 48.
    const int Lefts[] = {49, 80, 111, 144};
    for (int I = 0; I < 4; ++I) {
        for (TkMaskEdit* Octet : {Dialog->IpOctets()[I], Dialog->MaskOctets()[I]}) {
            EXPECT_EQ(Octet->EditMask(), "999;1;_");
            EXPECT_EQ(Octet->MaxLength(), 3);
            EXPECT_EQ(Octet->Color(), clWhite);
            EXPECT_EQ(Octet->Font()->Color(), clBlack);
            EXPECT_EQ(Octet->SkinData()->SkinSection(), "EDIT");
            EXPECT_EQ(Octet->Left(), Lefts[I]);
        }
        EXPECT_EQ(Dialog->IpOctets()[I]->Top(), 16);
        EXPECT_EQ(Dialog->MaskOctets()[I]->Top(), 48);
    }
    // The octet edits are also registered by name with the form, MaskEdit1 to MaskEdit8.
    EXPECT_EQ(Dialog->FindComponent("MaskEdit1"), Dialog->MaskEdit1);
    EXPECT_EQ(Dialog->FindComponent("MaskEdit8"), Dialog->MaskEdit8);
    // Before any text is set, the first mask octet already holds 255.
    EXPECT_EQ(Trim(Dialog->MaskEdit5->Text()), "255");
    EXPECT_EQ(Dialog->Label1->Caption(), "IP");
    EXPECT_EQ(Dialog->Label2->Caption(), "Mask");
    EXPECT_EQ(Dialog->Label3->Caption(), "DHCP Timeout");
    EXPECT_EQ(Dialog->DHCP->Caption(), "Use DHCP");
    EXPECT_EQ(Dialog->DHCP->Alignment(), taLeftJustify);
    EXPECT_EQ(Dialog->Button1->Caption(), "Ok");
    EXPECT_EQ(Dialog->Button1->ModalResult(), mrOk);
    EXPECT_EQ(Dialog->ComboBox1->Style(), csDropDownList);
}

TEST(SetIpCheck, ListsTheTenDhcpTimeoutsExactlyAsTheBoxesNameThem)
{
    TDialogPtr Dialog = NewDialog();
    std::vector<std::string> Items;
    for (int I = 0; I < Dialog->ComboBox1->Items()->Count(); ++I)
        Items.push_back(Dialog->ComboBox1->Items()->Strings(I));
    EXPECT_EQ(Items, DhcpTimeoutTexts);
}

TEST(SetIpCheck, DottedTextsFillTheOctets)
{
    struct Case {
        const char* Text;
        std::vector<std::string> Octets;
    };
    const Case Cases[] = {
        {"192.168.0.197", {"192", "168", "0", "197"}},
        {"255.255.0.0", {"255", "255", "0", "0"}},
        {"no address", {"255", "255", "255", "255"}},
        {"", {"255", "255", "255", "255"}},
    };
    // One dialog serves all cases, so each SetIpText and SetMaskText has to overwrite all four
    // octets left by the case before.
    TDialogPtr Dialog = NewDialog();
    for (const Case& C : Cases) {
        Dialog->SetIpText(C.Text);
        Dialog->SetMaskText(C.Text);
        // Unreadable and empty texts fill every octet with 255, yet IPText and MaskText below give
        // back the text exactly as it was set.
        EXPECT_EQ(OctetTexts(Dialog->IpOctets()), C.Octets) << C.Text;
        EXPECT_EQ(OctetTexts(Dialog->MaskOctets()), C.Octets) << C.Text;
        EXPECT_EQ(Dialog->IPText(), C.Text);
        EXPECT_EQ(Dialog->MaskText(), C.Text);
    }
}

TEST(SetIpCheck, OkClosesOnlyOnAValidAddressAndNetmask)
{
    struct Case {
        const char* Name;
        const char* StartMask;
        // 0..3 the IP octets, 4..7 the mask octets.
        int Octet;
        const char* Typed;
        bool Accepted;
        // Expected texts after an accepted Ok; a case that leaves the IP or the mask alone keeps
        // these defaults.
        const char* Ip = "10.0.0.1";
        const char* Mask = "255.255.0.0";
    };
    const char* Mask16 = "255.255.0.0";
    const Case Cases[] = {
        {"first IP octet 0", Mask16, 0, "0", false},
        {"first IP octet 1", Mask16, 0, "1", true, "1.0.0.1"},
        {"first IP octet 223", Mask16, 0, "223", true, "223.0.0.1"},
        {"first IP octet 224", Mask16, 0, "224", false},
        {"last IP octet 255", Mask16, 3, "255", true, "10.0.0.255"},
        {"last IP octet 256", Mask16, 3, "256", false},
        {"second IP octet 0", Mask16, 1, "0", true},
        {"empty IP octet", Mask16, 2, "", false},
        {"empty mask octet", Mask16, 6, "", false},
        {"netmask 255.255.0.0", Mask16, 5, "255", true},
        {"netmask 255.0.255.0", "255.255.255.0", 5, "0", false},
        {"netmask 255.255.0.254", Mask16, 7, "254", false},
        {"netmask 255.255.128.0", Mask16, 6, "128", true, "10.0.0.1", "255.255.128.0"},
        {"netmask 255.255.129.0", Mask16, 6, "129", false},
        {"first mask octet 0", Mask16, 4, "0", false},
        {"first mask octet 256", Mask16, 4, "256", false},
        {"last mask octet 256", Mask16, 7, "256", false},
    };
    for (const Case& C : Cases) {
        // Reset clears both the queued answers and the recorded calls, which Beeps below counts.
        ScriptedDialogs().Reset();
        TDialogPtr Dialog = NewDialog();
        Dialog->SetIpText("10.0.0.1");
        Dialog->SetMaskText(C.StartMask);
        std::vector<std::string> ShownAgain;
        // First showing: type the case's octet and press Ok. Octet 0 to 3 picks an IP edit, 4 to 7
        // a mask edit, so Octet 6 is the third mask octet.
        ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
            auto* D = dynamic_cast<TSetIpCheck*>(Form);
            if (!D)
                return mrNone;
            TkMaskEdit* Octet = C.Octet < 4 ? D->IpOctets()[C.Octet] : D->MaskOctets()[C.Octet - 4];
            TypeOctet(Octet, C.Typed);
            return PressOk(D);
        });
        if (!C.Accepted)
            // Refused, the dialog asks again with everything typed still in place; the
            // user then leaves through the close box.
            ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
                auto* D = dynamic_cast<TSetIpCheck*>(Form);
                ShownAgain = OctetTexts(C.Octet < 4 ? D->IpOctets() : D->MaskOctets());
                return mrCancel;
            });
        // Accepted cases end after one showing. Refused ones use the second scripted answer, so
        // the result is then mrCancel.
        const int Result = Dialog->ShowModal();
        if (C.Accepted) {
            EXPECT_EQ(Result, mrOk) << C.Name;
            EXPECT_EQ(Beeps(), 0) << C.Name;
            EXPECT_EQ(Dialog->IPText(), C.Ip) << C.Name;
            EXPECT_EQ(Dialog->MaskText(), C.Mask) << C.Name;
        } else {
            EXPECT_EQ(Result, mrCancel) << C.Name;
            EXPECT_EQ(Beeps(), 1) << C.Name;
            ASSERT_EQ(ShownAgain.size(), 4u) << C.Name;
            // Octet % 4 gives the place inside its row, so the typed text is found where the user
            // left it.
            EXPECT_EQ(ShownAgain[C.Octet % 4], C.Typed) << C.Name;
            // Nothing was taken over.
            EXPECT_EQ(Dialog->IPText(), "10.0.0.1") << C.Name;
            EXPECT_EQ(Dialog->MaskText(), C.StartMask) << C.Name;
        }
        // Whether it was accepted or cancelled, the dialog is hidden once ShowModal returns.
        EXPECT_FALSE(Dialog->Visible()) << C.Name;
    }
}

TEST(SetIpCheck, EveryOctetShowsAllItsDigits)
{
    TDialogPtr Dialog = NewDialog();
    Dialog->SetIpText("127.100.208.1");
    Dialog->SetMaskText("255.255.255.0");
    Dialog->Show();
    // The button takes focus so no octet shows a caret while its digits are read from the screen.
    Dialog->Button1->SetFocus();
    struct Case {
        TkMaskEdit* Octet;
        const char* Shown;
        bool Typing = false;
    };
    const Case Cases[] = {
        {Dialog->MaskEdit1, "127"},
        {Dialog->MaskEdit2, "100"},
        {Dialog->MaskEdit3, "208"},
        {Dialog->MaskEdit4, "1"},
        {Dialog->MaskEdit5, "255"},
        {Dialog->MaskEdit6, "255"},
        {Dialog->MaskEdit7, "255"},
        {Dialog->MaskEdit8, "0"},
        // The narrowest octet, 24 pixels wide, with the caret after its third digit, as
        // when the user has just typed it.
        {Dialog->MaskEdit5, "255", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Octet->Name() + (C.Typing ? " while typing" : ""));
        if (C.Typing) {
            C.Octet->SetFocus();
            // Selection start 3 puts the caret after the third digit of the three-digit mask.
            C.Octet->SetSelStart(3);
        }
        Dialog->Repaint();
        // Repaint and Pump let the paint messages run before the client area is captured.
        Pump();
        if (C.Typing)
            // The caret stands in the column right after the last digit, where the text
            // on the screen is looked for with a blank column.
            HideCaret(C.Octet->Handle());
        Pump();
        // Reads the edit's client area and looks for the digits drawn in the form's font.
        EXPECT_TRUE(TScreenImage::OfClient(C.Octet->Handle()).Shows(C.Shown, FormFont()));
    }
}

TEST(SetIpCheck, UseDhcpAndTheTimeoutListAgree)
{
    TDialogPtr Dialog = NewDialog();
    Dialog->Show();
    TCheckBox* Dhcp = Dialog->DHCP;
    TComboBox* Timeouts = Dialog->ComboBox1;

    // With nothing chosen, checking the box chooses nothing.
    Click(Dhcp->Handle(), 10, 8);
    // Checking with no timeout chosen leaves ItemIndex at -1.
    EXPECT_TRUE(Dhcp->Checked());
    EXPECT_EQ(Timeouts->ItemIndex(), -1);
    Click(Dhcp->Handle(), 10, 8);
    EXPECT_FALSE(Dhcp->Checked());

    Timeouts->SetItemIndex(0);
    Click(Dhcp->Handle(), 10, 8);
    EXPECT_TRUE(Dhcp->Checked());
    // Checking while item 0, "No DHCP", is chosen moves the list to item 2; unchecking puts it
    // back to 0.
    EXPECT_EQ(Timeouts->ItemIndex(), 2);
    Click(Dhcp->Handle(), 10, 8);
    EXPECT_FALSE(Dhcp->Checked());
    EXPECT_EQ(Timeouts->ItemIndex(), 0);

    // Choosing in the list sets the box.
    Timeouts->SetFocus();
    // Down from item 0 picks item 1, a real timeout, and that checks the box; Home back to item 0
    // unchecks it.
    PressKey(Timeouts->Handle(), VK_DOWN);
    EXPECT_EQ(Timeouts->ItemIndex(), 1);
    EXPECT_TRUE(Dhcp->Checked());
    PressKey(Timeouts->Handle(), VK_HOME);
    EXPECT_EQ(Timeouts->ItemIndex(), 0);
    EXPECT_FALSE(Dhcp->Checked());
}

// ---- The box opens the dialog ----

namespace {
class SetIpFromTheBox : public KelBoxesTest {
protected:
    void SetUp() override
    {
        KelBoxesTest::SetUp();
        // Installs the box screens after the base fixture is set up, so ShowSetIpDialog has them
        // when a test calls it.
        InstallBoxScreens();
    }
    // No dialog outlives its use.
    static int OpenDialogs()
    {
        // Counts the application's components that are TSetIpCheck dialogs; after a test it should
        // be zero.
        int N = 0;
        for (int I = 0; I < Application->ComponentCount(); ++I)
            N += dynamic_cast<TSetIpCheck*>(Application->Components(I)) != nullptr;
        return N;
    }
};
}

TEST_F(SetIpFromTheBox, TheEnteredAddressNetmaskAndTimeoutAreSentToTheBox)
{
    TKelBox* Box = HearTwoPortBox();
    std::vector<std::string> ShownIp, ShownMask;
    bool DhcpShown = false;
    int TimeoutShown = -1;
    // Records what the dialog first shows, then types IP octets 1 and 4 and mask octet 3, and
    // moves the timeout down one before pressing Ok.
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        auto* D = dynamic_cast<TSetIpCheck*>(Form);
        if (!D)
            return mrNone;
        ShownIp = OctetTexts(D->IpOctets());
        ShownMask = OctetTexts(D->MaskOctets());
        DhcpShown = D->DHCP->Checked();
        TimeoutShown = D->ComboBox1->ItemIndex();
        TypeOctet(D->MaskEdit1, "10");
        TypeOctet(D->MaskEdit4, "8");
        TypeOctet(D->MaskEdit7, "0");
        D->ComboBox1->SetFocus();
        PressKey(D->ComboBox1->Handle(), VK_DOWN);
        return PressOk(D);
    });
    Box->ShowSetIpDialog();
    // The heard box's current settings are what the dialog shows on opening.
    EXPECT_EQ(ShownIp, (std::vector<std::string>{"127", "0", "0", "2"}));
    EXPECT_EQ(ShownMask, (std::vector<std::string>{"255", "255", "255", "0"}));
    EXPECT_TRUE(DhcpShown);
    EXPECT_EQ(TimeoutShown, 4);
    EXPECT_EQ(LastSentHex(), "0600024b45100001" "0a000008" "0000ffff" "05");
    EXPECT_EQ(OpenDialogs(), 0);
}

TEST_F(SetIpFromTheBox, OnlyAnAddressTheBoxCanBeReachedAtIsSent)
{
    struct Case {
        const char* Ip;
        const char* Mask;
        bool Sent;
    };
    const Case Cases[] = {
        {"192.168.1.10", "255.255.255.0", true},
        {"192.168.1.0", "255.255.255.0", false},      // the network itself
        {"192.168.1.255", "255.255.255.0", false},    // its broadcast address
        {"10.0.255.255", "255.0.0.0", true},
        {"10.0.0.0", "255.0.0.0", false},
        {"10.255.255.255", "255.0.0.0", false},
        {"172.16.0.255", "255.255.254.0", true},
        {"192.168.1.10", "0.0.0.0", false},           // no network at all
        {"192.168.1.1", "255.255.255.252", true},     // /30: two hosts
        {"192.168.1.2", "255.255.255.252", true},
        {"192.168.1.3", "255.255.255.252", false},
        {"192.168.1.0", "255.255.255.254", false},    // /31: no host address
        {"192.168.1.1", "255.255.255.254", false},
        {"192.168.1.1", "255.255.255.255", false},    // /32
    };
    TKelBox* Box = HearTwoPortBox();
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Ip) + " / " + C.Mask);
        // Clears what earlier cases sent, so the size check below counts only this case.
        Sent().clear();
        ScriptedDialogs().Reset();
        bool StillOpen = false;
        ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
            auto* D = dynamic_cast<TSetIpCheck*>(Form);
            if (!D)
                return mrNone;
            // The octets are set from dotted text instead of typed, and then Ok is pressed.
            D->SetIpText(C.Ip);
            D->SetMaskText(C.Mask);
            return PressOk(D);
        });
        if (!C.Sent)
            ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
                auto* D = dynamic_cast<TSetIpCheck*>(Form);
                // The second showing proves a refused address kept the dialog up with the entered
                // octets unchanged.
                StillOpen = D && D->Visible() && OctetTexts(D->IpOctets()) == DottedOctets(C.Ip) &&
                            OctetTexts(D->MaskOctets()) == DottedOctets(C.Mask);
                return mrCancel;
            });
        Box->ShowSetIpDialog();
        EXPECT_EQ(Beeps(), C.Sent ? 0 : 1);
        EXPECT_EQ(StillOpen, !C.Sent);
        ASSERT_EQ(Sent().size(), C.Sent ? 1u : 0u);
        if (C.Sent) {
            // Opcode and MAC, then the address as entered.
            std::vector<uint8_t> Address;
            for (const std::string& Octet : DottedOctets(C.Ip))
                Address.push_back(static_cast<uint8_t>(StrToInt(Octet)));
            // Hex offset 16 skips 8 bytes; 8 hex digits are the 4 address bytes.
            EXPECT_EQ(LastSentHex().substr(16, 8), keltest::HexText(Address));
        }
        EXPECT_EQ(OpenDialogs(), 0);
    }
}

TEST_F(SetIpFromTheBox, TheCloseBoxSendsNothing)
{
    // Reply fields for a sample box, with the DHCP index changed before the box is heard.
    keltest::TReplyFields F = keltest::SampleReplyFields(2);
    F.DhcpIndex = 12;
    TKelBox* Box = Hear(F);
    int TimeoutShown = -1;
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        auto* D = dynamic_cast<TSetIpCheck*>(Form);
        TimeoutShown = D ? D->ComboBox1->ItemIndex() : -2;
        return mrCancel;
    });
    Box->ShowSetIpDialog();
    // The box's DHCP index 12 appears as list item 2 when the dialog opens.
    EXPECT_EQ(TimeoutShown, 2);
    // A cancelled dialog sends nothing to the box.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(OpenDialogs(), 0);
}
