/*
 * Tests the box-list setup frame that the root creates. The fixture points the root's definitions
 * folder at a temporary folder before creating the frame, so every write lands in that folder's
 * file. Helpers add a box by typing its IP and pressing Button3, read a grid row as joined cells,
 * and read back the keys of the WanBoxes section. Each test then drives the frame through Edit1,
 * the four spin edits and the buttons. It checks the grid, the box behind each row, the dialogs
 * recorded by the scripted dialogs and the exact text of the file.
 */
#include "kelbox/screens/KELBoxesFrm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Components/xc/XcBevel.h"
#include "Components/xc/XcCaret.h"
#include "Components/xc/XcExtSpinEdit.h"
#include "kelbox/screens/BoxScreens.h"
#include "platform/IniFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/kelbox/KelBoxesFixture.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

using TEditorPtr = std::unique_ptr<TKelBoxesFrame, TObjectDeleter>;

class KelBoxesEditor : public KelBoxesTest {
protected:
    void SetUp() override
    {
        KelBoxesTest::SetUp();
        InstallBoxScreens();
        Root->SetBoxesDefFolder(Folder.Path());
        // The root returns the frame as its base type, so it is cast here. Editor then owns it and
        // frees it through TObjectDeleter.
        Editor.reset(static_cast<TKelBoxesFrame*>(Root->CreateSetupFrame(nullptr)));
    }
    void TearDown() override
    {
        // The frame is freed before the base fixture tears down, since it was made from that
        // fixture's root.
        Editor.reset();
        KelBoxesTest::TearDown();
    }

    // The box takes its ranges from whatever the spin edits hold at the moment of the click.
    void Add(const std::string& Ip)
    {
        Editor->Edit1->SetText(Ip);
        Editor->Button3Click(Editor->Button3);
    }
    // Joins cells 0 to 3 of row R with "|". The header's first cell is empty, so row 0 reads
    // "|IP|Range 1|Range 2".
    std::string Row(int R) const
    {
        std::string Text;
        for (int C = 0; C < 4; ++C)
            Text += (C ? "|" : "") + Editor->StringGrid1->Cells(C, R);
        return Text;
    }
    // Reads the written file back and returns the WanBoxes keys in file order, comma-joined. It
    // gives "" once that section is gone.
    std::string ListedBoxes() const
    {
        TIniFile Ini(Folder.File());
        TStringList Keys;
        Ini.ReadSection("WanBoxes", &Keys);
        return Keys.CommaText();
    }

    // Its File() is the box list that the frame rewrites after each add, update and delete.
    TTempFolder Folder;
    TEditorPtr Editor;
};

}  // namespace

TEST_F(KelBoxesEditor, StartsWithTheHeaderAndOneEmptyRow)
{
    ASSERT_NE(Editor, nullptr);
    EXPECT_EQ(Editor->StringGrid1->RowCount(), 2);
    EXPECT_EQ(Row(0), "|IP|Range 1|Range 2");
    EXPECT_EQ(Editor->BoxOfRow(1), nullptr);
    EXPECT_EQ(Editor->StringGrid1->ColWidths(0), 60);
    EXPECT_EQ(Editor->StringGrid1->ColWidths(1), 100);
}

TEST_F(KelBoxesEditor, TheRangeEditsAreCentredWindowsEditsThatStepByTenthsWithinTheChannels)
{
    ASSERT_NE(Editor, nullptr);
    for (TXcExtSpinEdit* Spin : {Editor->Spin1, Editor->Spin2, Editor->Spin3, Editor->Spin4}) {
        SCOPED_TRACE(Spin->Name());
        EXPECT_EQ(Spin->MinValue(), 1);
        EXPECT_EQ(Spin->MaxValue(), 512);
        EXPECT_DOUBLE_EQ(Spin->FractionStep(), 0.1);
        EXPECT_EQ(Spin->Caret()->BlinkRate(), 530);
        EXPECT_EQ(Spin->Alignment(), taCenter);
        EXPECT_EQ(Spin->Bevel()->Mode(), bmWindows);
    }
    // Spin1 starts at the lowest channel and Spin3 at the highest, so an untouched range shows as
    // "1-512".
    EXPECT_EQ(Editor->Spin1->Value(), 1);
    EXPECT_EQ(Editor->Spin3->Value(), 512);
}

// ValidateIp is given the row being edited, so an IP already held by that same row is no conflict.
// Spaces around the dots are dropped.
TEST_F(KelBoxesEditor, IpTextsAreCheckedByTheCalculator)
{
    Add("127.0.0.5");
    ASSERT_NE(Editor->BoxOfRow(1), nullptr);
    struct TCase {
        const char* Typed;
        int Row;
        bool Valid;
        const char* Ip;
    };
    const TCase Cases[] = {
        {"127 . 0 . 0 . 9", 2, true, "127.0.0.9"},
        {"127.0.0.5", 1, true, "127.0.0.5"},  // its own row
        {"127.0.0.05", 2, false, "127.0.0.05"},
        {"127.0.0.5", 2, false, "127.0.0.5"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Typed);
        ScriptedDialogs().Reset();
        // Only the duplicate typed for another row raises a message box, so only that case gets a
        // scripted answer. That is why exactly one call is expected after the loop.
        if (std::string(C.Typed) == "127.0.0.5" && C.Row == 2)
            ScriptedDialogs().AnswerMessageBox(IDOK);
        Editor->Edit1->SetText(C.Typed);
        std::string Ip;
        EXPECT_EQ(Editor->ValidateIp(Ip, C.Row), C.Valid);
        EXPECT_EQ(Ip, C.Ip);
    }
    const std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Text, "IP 127.0.0.5 is already defined");
    EXPECT_EQ(Calls[0].Caption, "IP conflict");

    ScriptedDialogs().Reset();
    Editor->Edit1->SetText("127.0.0.05");
    std::string Ip;
    Editor->ValidateIp(Ip, 2);
    ASSERT_EQ(ScriptedDialogs().Calls().size(), 1u);
    EXPECT_EQ(ScriptedDialogs().Calls()[0].Kind, dkBeep) << "leading zeros are refused with a beep";
    Editor->Edit1->SetText("a.b.c.d");
    // Parts that are not numbers throw rather than returning false.
    EXPECT_THROW(Editor->ValidateIp(Ip, 2), EConvertError);
}

TEST_F(KelBoxesEditor, AddUpdateAndDeleteKeepRowsBoxesAndTheFile)
{
    Add("127.0.0.5");
    EXPECT_EQ(Row(1), "KEL2/10|127.0.0.5|1-512|1-512");
    // The written file after each step; a box's own section stays when its IP changes or
    // it is deleted, and the list's section goes with its last box.
    EXPECT_EQ(ReadFileText(Folder.File()),
              "[WanBoxes]\r\n127.0.0.5=KEL2-10-00:00:00\r\n"
              "[127.0.0.5]\r\nMin1=1\r\nMax1=512\r\nMin2=1\r\nMax2=512\r\n");

    // The first channels of range 1 become 100 and 200, so the next box gets "100-200" while range
    // 2 keeps "1-512".
    Editor->Spin1->SetValue(2, 100);
    Editor->Spin3->SetValue(2, 200);
    Add("127.0.0.6");
    EXPECT_EQ(Editor->StringGrid1->RowCount(), 3);
    EXPECT_EQ(Row(2), "KEL2/10|127.0.0.6|100-200|1-512");
    EXPECT_EQ(ListedBoxes(), "127.0.0.5,127.0.0.6");
    EXPECT_EQ(ReadFileText(Folder.File()), "[127.0.0.5]\r\nMin1=1\r\nMax1=512\r\nMin2=1\r\nMax2=512\r\n"
              "[WanBoxes]\r\n127.0.0.5=KEL2-10-00:00:00\r\n127.0.0.6=KEL2-10-00:00:00\r\n"
              "[127.0.0.6]\r\nMin1=100\r\nMax1=200\r\nMin2=1\r\nMax2=512\r\n");

    // Selecting a row loads its box's IP and ranges into the edits.
    Editor->StringGrid1->SetRow(1);
    EXPECT_EQ(Editor->SelectedRow(), 1);
    EXPECT_EQ(Editor->Edit1->Text(), "127.0.0.5");
    EXPECT_EQ(Editor->Spin1->Value(), 1);
    Editor->Edit1->SetText("127.0.0.7");
    Editor->Button2Click(Editor->Button2);
    EXPECT_EQ(Row(1), "KEL2/10|127.0.0.7|1-512|1-512");
    EXPECT_EQ(ListedBoxes(), "127.0.0.7,127.0.0.6");
    EXPECT_EQ(ReadFileText(Folder.File()), "[127.0.0.5]\r\nMin1=1\r\nMax1=512\r\nMin2=1\r\nMax2=512\r\n"
              "[127.0.0.6]\r\nMin1=100\r\nMax1=200\r\nMin2=1\r\nMax2=512\r\n"
              "[WanBoxes]\r\n127.0.0.7=KEL2-10-00:00:00\r\n127.0.0.6=KEL2-10-00:00:00\r\n"
              "[127.0.0.7]\r\nMin1=1\r\nMax1=512\r\nMin2=1\r\nMax2=512\r\n");

    TKelBox* Second = Editor->BoxOfRow(2);
    Editor->StringGrid1->SetRow(1);
    // Button1 deletes the selected row's box, and the box below moves up into row 1.
    Editor->Button1Click(Editor->Button1);
    EXPECT_EQ(Editor->StringGrid1->RowCount(), 2);
    EXPECT_EQ(Editor->BoxOfRow(1), Second);
    EXPECT_EQ(Row(1), "KEL2/10|127.0.0.6|100-200|1-512");
    EXPECT_EQ(ListedBoxes(), "127.0.0.6");
    EXPECT_EQ(ReadFileText(Folder.File()), "[127.0.0.5]\r\nMin1=1\r\nMax1=512\r\nMin2=1\r\nMax2=512\r\n"
              "[127.0.0.6]\r\nMin1=100\r\nMax1=200\r\nMin2=1\r\nMax2=512\r\n"
              "[127.0.0.7]\r\nMin1=1\r\nMax1=512\r\nMin2=1\r\nMax2=512\r\n"
              "[WanBoxes]\r\n127.0.0.6=KEL2-10-00:00:00\r\n");

    Editor->StringGrid1->SetRow(1);
    // Deleting the only box also drops the WanBoxes section.
    Editor->Button1Click(Editor->Button1);
    EXPECT_EQ(Editor->StringGrid1->RowCount(), 2) << "the header and one empty row stay";
    EXPECT_EQ(Editor->BoxOfRow(1), nullptr);
    EXPECT_EQ(ListedBoxes(), "");
    EXPECT_EQ(ReadFileText(Folder.File()), "[127.0.0.5]\r\nMin1=1\r\nMax1=512\r\nMin2=1\r\nMax2=512\r\n"
              "[127.0.0.6]\r\nMin1=100\r\nMax1=200\r\nMin2=1\r\nMax2=512\r\n"
              "[127.0.0.7]\r\nMin1=1\r\nMax1=512\r\nMin2=1\r\nMax2=512\r\n");

    // Row 1 now has no box, so both the update and the delete must leave the file byte for byte as
    // it was.
    const std::string Before = ReadFileText(Folder.File());
    Editor->Edit1->SetText("127.0.0.8");
    Editor->Button2Click(Editor->Button2);
    EXPECT_EQ(ReadFileText(Folder.File()), Before) << "Update on a row without a box writes nothing";
    Editor->Button1Click(Editor->Button1);
    EXPECT_EQ(ReadFileText(Folder.File()), Before);
}

// A second add of a listed IP shows the conflict message and changes neither the grid nor the
// file.
TEST_F(KelBoxesEditor, AnIpAlreadyListedIsNotAddedAgain)
{
    Add("127.0.0.5");
    const std::string Before = ReadFileText(Folder.File());
    ScriptedDialogs().Reset();
    ScriptedDialogs().AnswerMessageBox(IDOK);
    Add("127.0.0.5");
    ASSERT_EQ(ScriptedDialogs().Calls().size(), 1u);
    EXPECT_EQ(ScriptedDialogs().Calls()[0].Text, "IP 127.0.0.5 is already defined");
    EXPECT_EQ(Editor->StringGrid1->RowCount(), 2);
    EXPECT_EQ(ListedBoxes(), "127.0.0.5");
    EXPECT_EQ(ReadFileText(Folder.File()), Before);
}

TEST_F(KelBoxesEditor, TheRangesStayCoupled)
{
    Editor->Spin1->SetValue(2, 100);
    Editor->Spin3->SetValue(2, 200);
    // Spin3's minimum follows Spin1's value.
    EXPECT_EQ(Editor->Spin3->MinValue(), 100) << "the last channel cannot pass below the first";
    // With its lower bound opened, as selecting a row does, the last channel may go lower
    // and takes the first channel with it.
    Editor->Spin3->SetMinMaxValue(1, 1);
    Editor->Spin3->SetValue(2, 50);
    EXPECT_EQ(Editor->Spin1->Value(), 50) << "lowering the last channel lowers the first";
    Editor->Spin3->SetValue(2, 512);
    Editor->Spin1->SetValue(2, 300);
    // Raising the first channel to 300 lifts the last channel's minimum to 300 as well.
    EXPECT_EQ(Editor->Spin3->MinValue(), 300);

    Editor->Spin1->SetValue(2, 300);
    Editor->Spin3->SetValue(2, 400);
    Editor->Spin2->SetValue(2, 1);
    Editor->Spin4->SetValue(2, 100);
    Add("127.0.0.5");
    Editor->StringGrid1->SetRow(1);
    // SelectRow sets each spin's bounds from the box it loads. Here that gives Spin4 a minimum of
    // range 2's first channel (1), Spin1 a maximum of 400 and Spin3 a minimum of 300.
    Editor->SelectRow();
    EXPECT_EQ(Editor->Spin4->MinValue(), 1) << "range 2's last channel may go down to its first";
    EXPECT_EQ(Editor->Spin1->MaxValue(), 400);
    EXPECT_EQ(Editor->Spin3->MinValue(), 300);
}

TEST_F(KelBoxesEditor, AfterADeleteTheEditsShowTheBoxNowInTheSelectedRow)
{
    Add("127.0.0.5");
    Editor->Spin3->SetValue(2, 200);
    Editor->Spin1->SetValue(2, 100);
    Add("127.0.0.6");
    // The last channel is raised first. Spin1's maximum follows Spin3's value, so 300 could not be
    // set while Spin3 still held 200.
    Editor->Spin3->SetValue(2, 400);
    Editor->Spin1->SetValue(2, 300);
    Add("127.0.0.7");
    TKelBox* First = Editor->BoxOfRow(1);
    TKelBox* Third = Editor->BoxOfRow(3);

    Editor->StringGrid1->SetRow(2);
    EXPECT_EQ(Editor->Edit1->Text(), "127.0.0.6");
    Editor->Button1Click(Editor->Button1);
    EXPECT_EQ(Editor->StringGrid1->RowCount(), 3);
    EXPECT_EQ(Editor->BoxOfRow(1), First);
    EXPECT_EQ(Editor->BoxOfRow(2), Third);
    EXPECT_EQ(ListedBoxes(), "127.0.0.5,127.0.0.7");
    EXPECT_EQ(Editor->SelectedRow(), 2);
    EXPECT_EQ(Editor->Edit1->Text(), "127.0.0.7");
    EXPECT_EQ(Editor->Spin1->Value(), 300);
    EXPECT_EQ(Editor->Spin3->Value(), 400);

    // Update right away keeps that box as it was, instead of giving it the deleted one's.
    Editor->Button2Click(Editor->Button2);
    EXPECT_EQ(Row(2), "KEL2/10|127.0.0.7|300-400|1-512");

    // A new editor of the same root shows its selected row in the edits as well.
    TEditorPtr Again(static_cast<TKelBoxesFrame*>(Root->CreateSetupFrame(nullptr)));
    // A new frame starts with row 1 selected and its box loaded.
    EXPECT_EQ(Again->SelectedRow(), 1);
    EXPECT_EQ(Again->Edit1->Text(), "127.0.0.5");
}
