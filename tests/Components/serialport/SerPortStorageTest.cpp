/*
 * Tests saving and loading a TSerPort's settings through an INI file section and a registry key.
 * ChangeEverything moves every stored setting off its default and ExpectEverythingChanged checks
 * the same values, so together they prove a round trip through either store when every group is
 * selected. Other tests pin down which keys each group writes and in what order, how missing or
 * unreadable values fall back, and that a port freed by a handler fired while loading is not
 * touched further.
 */
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/serialport/SerPortUnit.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/core/StringList.h"
#include "tests/Components/serialport/SerPortTestSupport.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RegistryKeyFixture.h"

namespace {

// All storage groups, so saving writes every key.
constexpr TStoredGroups EveryGroup{sgBasic, sgFlowControl, sgBuffer, sgTimeouts, sgParity, sgOther};

std::string TempIniPath()
{
    char Dir[MAX_PATH];
    // GetTempPathA's result ends in a backslash, so the file name is appended directly.
    GetTempPathA(MAX_PATH, Dir);
    return std::string(Dir) + "TarnSerPortTest.ini";
}

// Every stored setting away from its default.
void ChangeEverything(TCustomSerPort* P)
{
    // COM5 differs from COM1, the name a port keeps when no Port key is loaded.
    P->SetPort("COM5");
    P->SetBaudRate(brCustom);
    // brCustom with a rate of its own, so CustomBaudRate is stored as well.
    P->SetCustomBaudRate(31250);
    P->SetStopBits(sbTwoStopBits);
    P->SetDataBits(dbSeven);
    P->SetEventChar(13);
    P->SetDiscardNull(true);
    P->Parity()->SetBits(prOdd);
    P->Parity()->SetCheck(true);
    P->Parity()->SetReplace(true);
    P->Parity()->SetReplaceChar('?');
    P->Buffer()->SetInputSize(2048);
    P->Buffer()->SetOutputSize(512);
    P->Timeouts()->SetReadInterval(5);
    P->Timeouts()->SetReadTotalConstant(6);
    P->Timeouts()->SetReadTotalMultiplier(7);
    P->Timeouts()->SetWriteTotalConstant(8);
    P->Timeouts()->SetWriteTotalMultiplier(9);
    TSerFlowControl* F = P->FlowControl();
    F->SetControlRTS(rtsToggle);
    F->SetControlDTR(dtrHandshake);
    F->SetDSRSensitivity(true);
    F->SetOutCTSFlow(true);
    F->SetOutDSRFlow(true);
    F->SetTxContinueOnXoff(true);
    F->SetXonXoffIn(true);
    F->SetXonXoffOut(true);
    F->SetXoffChar('S');
    // A control character: the INI file stores it as "#1".
    F->SetXonChar(1);
}

void ExpectEverythingChanged(TCustomSerPort* P)
{
    EXPECT_EQ(P->Port(), "COM5");
    EXPECT_EQ(P->BaudRate(), brCustom);
    EXPECT_EQ(P->CustomBaudRate(), 31250);
    EXPECT_EQ(P->StopBits(), sbTwoStopBits);
    EXPECT_EQ(P->DataBits(), dbSeven);
    EXPECT_EQ(P->EventChar(), 13);
    EXPECT_TRUE(P->DiscardNull());
    EXPECT_EQ(P->Parity()->Bits(), prOdd);
    EXPECT_TRUE(P->Parity()->Check());
    EXPECT_TRUE(P->Parity()->Replace());
    EXPECT_EQ(P->Parity()->ReplaceChar(), '?');
    EXPECT_EQ(P->Buffer()->InputSize(), 2048);
    EXPECT_EQ(P->Buffer()->OutputSize(), 512);
    EXPECT_EQ(P->Timeouts()->ReadInterval(), 5);
    EXPECT_EQ(P->Timeouts()->ReadTotalConstant(), 6);
    EXPECT_EQ(P->Timeouts()->ReadTotalMultiplier(), 7);
    EXPECT_EQ(P->Timeouts()->WriteTotalConstant(), 8);
    EXPECT_EQ(P->Timeouts()->WriteTotalMultiplier(), 9);
    TSerFlowControl* F = P->FlowControl();
    EXPECT_EQ(F->ControlRTS(), rtsToggle);
    EXPECT_EQ(F->ControlDTR(), dtrHandshake);
    EXPECT_TRUE(F->DSRSensitivity());
    EXPECT_TRUE(F->OutCTSFlow());
    EXPECT_TRUE(F->OutDSRFlow());
    EXPECT_TRUE(F->TxContinueOnXoff());
    EXPECT_TRUE(F->XonXoffIn());
    EXPECT_TRUE(F->XonXoffOut());
    EXPECT_EQ(F->XoffChar(), 'S');
    EXPECT_EQ(F->XonChar(), 1);
}

class SerPortIniTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Removing any file left over makes each test start with an empty section.
        DeleteFileA(Path.c_str());
        Ini.reset(New<TIniFile>(Path));
        // The port's name is the section it saves to and loads from, read back by Section.
        Port->SetName("Line");
    }
    void TearDown() override
    {
        // The INI object is released before the file it refers to is deleted.
        Ini.reset();
        DeleteFileA(Path.c_str());
    }

    // Key names of the "Line" section, in the order the file holds them.
    std::vector<std::string> Section()
    {
        std::unique_ptr<TStringList, TObjectDeleter> Names(New<TStringList>());
        Ini->ReadSection("Line", Names.get());
        std::vector<std::string> Result;
        for (int I = 0; I < Names->Count(); ++I)
            Result.push_back(Names->Strings(I));
        return Result;
    }

    std::string Path = TempIniPath();
    std::unique_ptr<TIniFile, TObjectDeleter> Ini;
    // Owned by the fixture; a test that lets a handler free the port releases it first.
    std::unique_ptr<TSerPort, TObjectDeleter> Port{New<TSerPort>(nullptr)};
};

TEST_F(SerPortIniTest, TheBasicGroupAtANamedRateStoresNoCustomRate)
{
    // The default groups write only these six keys, and a named rate writes no CustomBaudRate.
    Port->SaveToIniFile(Ini.get());
    EXPECT_EQ(Section(),
              (std::vector<std::string>{"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"}));
    // The rate is stored as its number and flow control by name, both as text.
    EXPECT_EQ(Ini->ReadString("Line", "BaudRate", ""), "9600");
    EXPECT_EQ(Ini->ReadString("Line", "FlowControl", ""), "None");
}

TEST_F(SerPortIniTest, EveryGroupRoundTrips)
{
    ChangeEverything(Port.get());
    Port->SetStoredGroups(EveryGroup);
    Port->SaveToIniFile(Ini.get());
    // A control character is written as "#" and its code, and a true flag as "Yes".
    EXPECT_EQ(Ini->ReadString("Line", "FlowControl.XonChar", ""), "#1");
    EXPECT_EQ(Ini->ReadString("Line", "Parity.Check", ""), "Yes");
    EXPECT_EQ(Ini->ReadInteger("Line", "CustomBaudRate", 0), 31250);

    std::unique_ptr<TSerPort, TObjectDeleter> Other(New<TSerPort>(nullptr));
    Other->SetName("Line");
    // Loading needs the same name and groups to read the same section and keys.
    Other->SetStoredGroups(EveryGroup);
    Other->LoadFromIniFile(Ini.get());
    ExpectEverythingChanged(Other.get());
}

TEST_F(SerPortIniTest, MissingValuesKeepTheSettingsAndSoftwareFlowClearsHandshaking)
{
    // Only the basic and flow-control groups are read, and the file holds just FlowControl and an
    // unreadable BaudRate.
    Port->SetStoredGroups({sgBasic, sgFlowControl});
    Port->FlowControl()->SetOutDSRFlow(true);
    Port->FlowControl()->SetFlowControl(fcHardware);
    Ini->WriteString("Line", "FlowControl", "Software");
    Ini->WriteString("Line", "BaudRate", "fast");
    Port->SetBaudRate(br300);
    Port->LoadFromIniFile(Ini.get());
    // FlowControl.OutDSRFlow has no key, so the value set above survives, while Software switches
    // RTS handshaking off.
    EXPECT_TRUE(Port->FlowControl()->OutDSRFlow());
    EXPECT_EQ(Port->FlowControl()->FlowControl(), fcSoftware);
    EXPECT_EQ(Port->FlowControl()->ControlRTS(), rtsDisable);
    // The unreadable "fast" gives 9600, not the br300 set before loading.
    EXPECT_EQ(Port->BaudRate(), br9600);
    // No Port key: the name stays the default COM1.
    EXPECT_EQ(Port->Port(), "COM1");
}

// Loading a new name reopens an open port; a handler of the reopening may free the port, and
// the rest of the settings are then not loaded into it.
TEST_F(SerPortIniTest, APortFreedWhileLoadingReopensItIsNotUsedAfterwards)
{
    // A fake device for this port alone, whose End notes whether the device was left open.
    TFakeCommInstall Device;
    // Released from the fixture's unique_ptr, since the handler frees it.
    TSerPort* Doomed = Port.release();
    Doomed->SetStoredGroups(EveryGroup);
    Doomed->OpenPort();
    // A new name makes loading reopen the open port, which fires OnAfterOpen.
    Ini->WriteString("Line", "Port", "COM2");
    Ini->WriteString("Line", "BaudRate", "300");
    Doomed->OnAfterOpen = FreeingHandler(Doomed);
    {
        TFreedMemoryWatch Watch;
        Doomed->LoadFromIniFile(Ini.get());
    }
    EXPECT_EQ(Doomed, nullptr);
    // The device opened by the freed port was closed.
    EXPECT_FALSE(Device.End->LeftOpen);
}

TEST_F(SerPortIniTest, EveryGroupIsWrittenInTheOrderOfItsTable)
{
    // Buffer.OutputSize comes before Buffer.InputSize, and the basic group's Parity and
    // FlowControl keys precede their detail keys.
    Port->SetStoredGroups(EveryGroup);
    Port->SaveToIniFile(Ini.get());
    EXPECT_EQ(Section(), (std::vector<std::string>{"Port",
                                                   "BaudRate",
                                                   "StopBits",
                                                   "DataBits",
                                                   "Parity",
                                                   "FlowControl",
                                                   "EventChar",
                                                   "DiscardNull",
                                                   "Parity.Check",
                                                   "Parity.Replace",
                                                   "Parity.ReplaceChar",
                                                   "Buffer.OutputSize",
                                                   "Buffer.InputSize",
                                                   "Timeouts.ReadInterval",
                                                   "Timeouts.ReadTotalConstant",
                                                   "Timeouts.ReadTotalMultiplier",
                                                   "Timeouts.WriteTotalConstant",
                                                   "Timeouts.WriteTotalMultiplier",
                                                   "FlowControl.ControlRTS",
                                                   "FlowControl.ControlDTR",
                                                   "FlowControl.DSRSensitivity",
                                                   "FlowControl.OutCTSFlow",
                                                   "FlowControl.OutDSRFlow",
                                                   "FlowControl.TxContinueOnXoff",
                                                   "FlowControl.XonXoffIn",
                                                   "FlowControl.XonXoffOut",
                                                   "FlowControl.XoffChar",
                                                   "FlowControl.XonChar"}));
}

TEST_F(SerPortIniTest, ACustomRateWithoutItsNumberLoadsAs9600)
{
    Port->SetBaudRate(brCustom);
    Port->SetCustomBaudRate(31250);
    // The port now holds a custom rate of 31250 but is not at brCustom.
    Port->SetBaudRate(br300);
    // "custom" with no CustomBaudRate key selects brCustom with a rate of 9600, not the 31250 held
    // before.
    Ini->WriteString("Line", "BaudRate", "custom");
    Port->LoadFromIniFile(Ini.get());
    EXPECT_EQ(Port->BaudRate(), brCustom);
    EXPECT_EQ(Port->CustomBaudRate(), 9600);
}

class SerPortRegistryTest : public RegistryKeyFixture<testing::Test> {
protected:
    SerPortRegistryTest() : RegistryKeyFixture("\\Software\\TarnTestSerPort") {}
    std::unique_ptr<TSerPort, TObjectDeleter> Port{New<TSerPort>(nullptr)};
};

TEST_F(SerPortRegistryTest, EveryGroupRoundTrips)
{
    ChangeEverything(Port.get());
    Port->SetStoredGroups(EveryGroup);
    // The key and value names are the same as the INI keys, written under Reg.
    Port->SaveToRegistryKey(&Reg);
    EXPECT_EQ(Reg.ReadString("Port"), "COM5");
    std::unique_ptr<TSerPort, TObjectDeleter> Other(New<TSerPort>(nullptr));
    Other->SetStoredGroups(EveryGroup);
    Other->LoadFromRegistryKey(&Reg);
    ExpectEverythingChanged(Other.get());
}

TEST_F(SerPortRegistryTest, MissingTextsFallBackAndAMissingIntegerRaises)
{
    Port->SetBaudRate(br300);
    Port->SetEventChar('e');
    Port->SetStoredGroups({sgBasic, sgOther});
    // The key is empty: BaudRate and FlowControl fall back to 9600 and no flow control, and
    // EventChar to 0 rather than keeping 'e'.
    Port->LoadFromRegistryKey(&Reg);
    EXPECT_EQ(Port->BaudRate(), br9600);
    EXPECT_EQ(Port->EventChar(), 0);
    EXPECT_EQ(Port->FlowControl()->FlowControl(), fcNone);
    Port->SetStoredGroups({sgBuffer});
    // The buffer group reads integers, and a missing integer raises ERegistryException instead of
    // falling back.
    EXPECT_THROW(Port->LoadFromRegistryKey(&Reg), ERegistryException);
}

}
