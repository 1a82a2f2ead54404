#include "Components/xc/XcCustomCheckListBox.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcCheckListBox.h"
#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "tests/Components/xc/XcListTestSupport.h"

namespace {

class XcCustomCheckListBoxTest : public XcListFixture<TXcCheckListBox> {
protected:
    void Fill(int Count)
    {
        List->Clear();
        for (int I = 0; I < Count; ++I)
            List->Items()->Add("item " + std::to_string(I));
    }
    std::vector<int> States()
    {
        std::vector<int> Result;
        for (int I = 0; I < List->Count(); ++I)
            Result.push_back(List->GetState(I));
        return Result;
    }
    void Click(int Index, int X)
    {
        const TRect R = List->ItemRect(Index);
        List->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R.Left + X, R.Top + 2));
        List->Perform(WM_LBUTTONUP, 0, MAKELPARAM(R.Left + X, R.Top + 2));
    }
    void PressSpace()
    {
        char Key = ' ';
        List->Perform(WM_CHAR, static_cast<uintptr_t>(Key), 1);
    }
};

TEST_F(XcCustomCheckListBoxTest, ValueIsOneBitPerItemOrTheChosenIndex)
{
    struct TCase {
        const char* Name;
        TXcButtonListMode Mode;
        int Items;
        int64_t Written;
        int64_t Read;
        std::vector<int> Checked;
    };
    const int64_t Bit63 = static_cast<int64_t>(uint64_t{1} << 63);
    const TCase Cases[] = {
        {"5 on 4 items", blCheckBox, 4, 5, 5, {0, 2}},
        {"bit 40 of 41 items", blCheckBox, 41, int64_t{1} << 40, int64_t{1} << 40, {40}},
        {"bit 63 of 64 items", blCheckBox, 64, Bit63, Bit63, {63}},
        {"all bits on 65 items", blCheckBox, 65, -1, -1, {}},
        {"three states read -1", blCheckBox3State, 3, 5, -1, {}},
        {"radio 2", blRadioButton, 4, 2, 2, {2}},
        {"radio -1", blRadioButton, 4, -1, -1, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        List->SetBtnMode(Case.Mode);
        Fill(Case.Items);
        List->SetValue(Case.Written);
        EXPECT_EQ(List->Value(), Case.Read);
        std::vector<int> Checked;
        for (int I = 0; I < List->Count(); ++I)
            if (List->GetChecked(I))
                Checked.push_back(I);
        if (Case.Items == 65)
            EXPECT_EQ(Checked.size(), 64u);
        else
            EXPECT_EQ(Checked, Case.Checked);
    }
}

TEST_F(XcCustomCheckListBoxTest, ValueLeavesItemsFromTheSixtyFifthOnAlone)
{
    Fill(66);
    List->SetChecked(64, true);
    List->SetValue(1);
    EXPECT_TRUE(List->GetChecked(0));
    EXPECT_TRUE(List->GetChecked(64));
    EXPECT_FALSE(List->GetChecked(65));
    EXPECT_EQ(List->Value(), 1);
}

TEST_F(XcCustomCheckListBoxTest, SwitchingTheModeKeepsWhatTheNewModeCanHold)
{
    Fill(4);
    List->SetValue(0b1010);
    List->SetBtnMode(blRadioButton);
    EXPECT_EQ(States(), (std::vector<int>{0, 1, 0, 0}));
    List->SetBtnMode(blCheckBox3State);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
    List->SetState(2, 2);
    List->SetBtnMode(blCheckBox);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(XcCustomCheckListBoxTest, ReCreatingTheWindowKeepsStatesAndUserData)
{
    Fill(4);
    List->SetState(0, 1);
    List->SetState(2, 2);
    List->SetItemData(1, 1234);
    List->SetItemData(2, -7);
    List->SetMultiLine(true);
    List->HandleNeeded();
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 2, 0}));
    EXPECT_EQ(List->GetItemData(1), 1234);
    EXPECT_EQ(List->GetItemData(2), -7);
    EXPECT_EQ(List->GetItemData(3), 0);
}

TEST_F(XcCustomCheckListBoxTest, ClearingAndDeletingFreeTheStates)
{
    Fill(3);
    List->SetValue(0b111);
    List->SetItemData(0, 99);
    List->Items()->Delete(0);
    EXPECT_EQ(States(), (std::vector<int>{1, 1}));
    EXPECT_EQ(List->GetItemData(0), 0);
    List->Clear();
    Fill(3);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(List->GetItemData(0), 0);
}

TEST_F(XcCustomCheckListBoxTest, AnIndexOutsideTheListRaises)
{
    Fill(2);
    try {
        List->GetChecked(2);
        FAIL() << "no exception";
    } catch (const EListError& E) {
        EXPECT_EQ(std::string(E.what()), "List index out of bounds (2)");
    }
}

TEST_F(XcCustomCheckListBoxTest, ClicksOnTheButtonCycleTheStateByMode)
{
    struct TCase {
        const char* Name;
        TXcButtonListMode Mode;
        bool AllowUnselect;
        std::vector<int> Cycle;
    };
    const TCase Cases[] = {
        {"check box", blCheckBox, false, {1, 0, 1}},
        {"three states", blCheckBox3State, false, {2, 1, 0}},
        {"radio keeps the choice", blRadioButton, false, {1, 1, 1}},
        {"radio may unselect", blRadioButton, true, {1, 0, 1}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        List->SetBtnMode(Case.Mode);
        List->SetBtnAllowUnselect(Case.AllowUnselect);
        Fill(2);
        int Clicks = 0;
        List->OnClickCheck = [&](TObject* Sender) {
            EXPECT_EQ(Sender, List);
            ++Clicks;
        };
        std::vector<int> Seen;
        for (size_t I = 0; I < Case.Cycle.size(); ++I) {
            Click(1, 2);
            Seen.push_back(List->GetState(1));
        }
        EXPECT_EQ(Seen, Case.Cycle);
        EXPECT_EQ(Clicks, static_cast<int>(Case.Cycle.size()));
    }
}

TEST_F(XcCustomCheckListBoxTest, RadioChoiceMovesToTheClickedItem)
{
    List->SetBtnMode(blRadioButton);
    Fill(3);
    Click(0, 2);
    Click(2, 2);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(List->Value(), 2);
}

TEST_F(XcCustomCheckListBoxTest, ClicksBesideTheButtonToggleOnlyWithSelectByClick)
{
    Fill(2);
    const int Beside = List->ButtonWidth() + 10;
    Click(0, Beside);
    EXPECT_FALSE(List->GetChecked(0));
    List->SetSelectByClick(true);
    Click(0, Beside);
    EXPECT_TRUE(List->GetChecked(0));
}

TEST_F(XcCustomCheckListBoxTest, TheButtonZoneLiesAtTheReadingStartOfTheItem)
{
    Fill(1);
    const int Width = List->ButtonWidth();
    const int Right = List->ItemRect(0).Width();
    const struct {
        TBiDiMode Mode;
        int X;
        bool Toggles;
    } Cases[]{
        {bdLeftToRight, 0, true},
        {bdLeftToRight, Width - 1, true},
        {bdLeftToRight, Width, false},
        {bdRightToLeft, Right - 1, true},
        {bdRightToLeft, Right - Width + 1, true},
        {bdRightToLeft, Right - Width, false},
        {bdRightToLeft, 2, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Mode) + " at " + std::to_string(C.X));
        List->SetBiDiMode(C.Mode);
        List->SetChecked(0, false);
        Click(0, C.X);
        EXPECT_EQ(List->GetChecked(0), C.Toggles);
    }
}

TEST_F(XcCustomCheckListBoxTest, SpaceTogglesTheCurrentItemUnlessReadOnly)
{
    Fill(2);
    List->SetItemIndex(1);
    PressSpace();
    EXPECT_TRUE(List->GetChecked(1));
    List->SetReadOnly(true);
    PressSpace();
    Click(1, 2);
    EXPECT_TRUE(List->GetChecked(1));
    List->SetChecked(1, false);
    EXPECT_FALSE(List->GetChecked(1));
}

TEST_F(XcCustomCheckListBoxTest, TheButtonWidensItemsAndImages)
{
    Fill(1);
    const int Check = xc::LibraryApplication->CheckWidth();
    List->SetBtnGap(3);
    EXPECT_EQ(List->ButtonWidth(), 3 + Check + 2);
    EXPECT_EQ(List->ImageWidth(0), List->ButtonWidth());
    EXPECT_EQ(List->ImageHeight(0), xc::LibraryApplication->CheckHeight() + 2);
    // "item 0": 36 pixels, 2 of measuring margin, 2 more and the button.
    EXPECT_EQ(List->ItemWidth(0), 36 + 2 + 2 + List->ButtonWidth());
}

TEST_F(XcCustomCheckListBoxTest, TheButtonIsDrawnBeforeTheText)
{
    Fill(1);
    List->SetColor(clWhite);
    List->SetChecked(0, true);
    List->SetBtnFlat(false);
    auto Checked = PaintItem(0, 0);
    List->SetChecked(0, false);
    auto Unchecked = PaintItem(0, 0);
    bool Differs = false;
    for (int X = 0; X < List->ButtonWidth(); ++X)
        for (int Y = 0; Y < 16; ++Y)
            Differs = Differs || PixelAt(Checked.get(), X, Y) != PixelAt(Unchecked.get(), X, Y);
    EXPECT_TRUE(Differs);
    for (int X = List->ButtonWidth(); X < 120; ++X)
        for (int Y = 0; Y < 16; ++Y)
            ASSERT_EQ(PixelAt(Checked.get(), X, Y), PixelAt(Unchecked.get(), X, Y)) << X << "," << Y;
}

}
