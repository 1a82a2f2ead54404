/*
 * Tests the check list box's per-item button states and how they are read, kept, toggled, sized
 * and drawn. The fixture fills the list, reads every item's state, and sends mouse and character
 * messages straight to the list with Perform. The first tests cover the Value mapping in each mode
 * and how states and user data follow items through mode switches, window re-creation, in-place
 * edits and changes made before a window exists. Later tests cover clicks, the space key and the
 * button's geometry. The last group compares painted pixels or recorded theme calls for the strip,
 * themed, unthemed and offset-print drawing paths.
 */
#include "Components/xc/XcCustomCheckListBox.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <uxtheme.h>

#include <vssym32.h>

#include "Components/xc/XcCheckListBox.h"
#include "platform/Application.h"
#include "platform/Themes.h"
#include "platform/core/Exceptions.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "tests/Components/xc/XcListTestSupport.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/StubThemes.h"
#include "tests/support/WindowRecreation.h"

namespace {

// Each helper works on the fixture's List. Fill clears the list first, so every loop case starts
// with fresh items whose states are all zero.
class XcCustomCheckListBoxTest : public XcListFixture<TXcCheckListBox> {
protected:
    void Fill(int Count)
    {
        // Without this, items and states from an earlier case would stay in front of the new
        // items.
        List->Clear();
        for (int I = 0; I < Count; ++I)
            List->Items()->Add("item " + std::to_string(I));
    }
    // Reads each item's state in index order: 0 is unchecked, 1 is checked, and 2 is the third
    // state used by the three-state mode.
    std::vector<int> States()
    {
        std::vector<int> Result;
        for (int I = 0; I < List->Count(); ++I)
            Result.push_back(List->GetState(I));
        return Result;
    }
    // X is measured from the item's left edge and Y is two pixels below its top, so the click
    // always falls inside row Index. A down and an up message make one full click.
    void Click(int Index, int X)
    {
        const TRect R = List->ItemRect(Index);
        List->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R.Left + X, R.Top + 2));
        List->Perform(WM_LBUTTONUP, 0, MAKELPARAM(R.Left + X, R.Top + 2));
    }
    // An lParam of 1 is a repeat count of one with bit 30 clear, so the list treats it as a fresh
    // press and not as a held key.
    void PressSpace()
    {
        char Key = ' ';
        List->Perform(WM_CHAR, static_cast<uintptr_t>(Key), 1);
    }
    // Item Index as the list paints it with nothing around it but the list's colour.
    std::unique_ptr<TBitmap, TObjectDeleter> PaintClean(int Index)
    {
        // A white background lets the pixel tests tell the button apart from the list around it.
        List->SetColor(clWhite);
        return PaintItem(Index, 0);
    }
};

// A theme library that paints nothing and records the part and state it is asked for.
class TCheckThemes : public TStubThemes {
public:
    // Only the last call's part, state and rectangle are kept. Calls counts every call, so a test
    // can show whether the theme path ran at all.
    bool DrawThemeBackground(HTHEME, HDC, int APart, int AState, const TRect& R, const TRect*) override
    {
        Part = APart;
        State = AState;
        Drawn = R;
        ++Calls;
        return true;
    }

    int Part = 0;
    int State = 0;
    TRect Drawn;
    int Calls = 0;
};

// A stand-in for a theme handle: the recorder never reads it.
const HTHEME SomeTheme = reinterpret_cast<HTHEME>(intptr_t{1});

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
    // Built from an unsigned shift, because shifting a signed 1 into the sign bit is undefined
    // before C++20.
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
        // Writing -1 to 65 items checks items 0 to 63. Item 64 has no bit, so only the count of
        // checked items is compared.
        if (Case.Items == 65)
            EXPECT_EQ(Checked.size(), 64u);
        else
            EXPECT_EQ(Checked, Case.Checked);
    }
}

// Item 64 is beyond the last bit. SetValue(1) checks item 0 but leaves item 64 checked as it was,
// and Value ignores item 64, so it still reads 1.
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

// 0b1010 checks items 1 and 3. Radio mode keeps only item 1. The switch to three states then
// clears every item, and the later switch back to check boxes drops the state 2 set on item 2.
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

// SetMultiLine is used here to make HandleNeeded build a new window. Item 3 never got user data,
// so it must read 0 afterwards.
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

// Each case fills "b", "a", "c", then checks "a" (item 1) with data 77 and gives "c" data 5. Moved
// is where "a" lands: 2 after the exchange, 0 after sorting to a, b, c. Only that row may be
// checked and hold 77, "c" must hold 5, and every other row must hold 0.
TEST_F(XcCustomCheckListBoxTest, ItemsChangedInPlaceKeepTheirStatesAndUserData)
{
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        int Moved;  // where item 1 is afterwards
    };
    const TCase Cases[] = {
        {"renamed", [this] { List->Items()->Put(1, "renamed"); }, 1},
        {"exchanged", [this] { List->Items()->Exchange(1, 2); }, 2},
        {"sorted", [this] { List->SetSorted(true); }, 0},
        {"edited in place",
         [this] {
             // F2 editing is turned on so StartEdit opens an editor on item 1. Return then commits
             // "edited" in place of "a".
             List->SetEditOptions(leoF2Edits);
             List->SetItemIndex(1);
             List->StartEdit(false, -1);
             // ASSERT_NE returns only from this lambda, so the checks after Change still run if no
             // editor opened.
             ASSERT_NE(List->Editor(), nullptr);
             List->Editor()->SetText("edited");
             List->Editor()->Perform(WM_KEYDOWN, VK_RETURN, 0);
         },
         1},
    };
    // Showing the form gives the list a window, so these changes happen while the window exists.
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The sorted case leaves Sorted on. Without switching it off, Add would reorder "b", "a",
        // "c".
        List->SetSorted(false);
        List->Clear();
        for (const char* Text : {"b", "a", "c"})
            List->Items()->Add(Text);
        List->SetChecked(1, true);
        List->SetItemData(1, 77);
        List->SetItemData(2, 5);
        Case.Change();
        for (int I = 0; I < 3; ++I) {
            EXPECT_EQ(List->GetChecked(I), I == Case.Moved) << I;
            EXPECT_EQ(List->GetItemData(I), I == Case.Moved ? 77 : (List->Items()->Strings(I) == "c" ? 5 : 0)) << I;
        }
    }
}

// Items inserted, deleted, replaced, exchanged, sorted or cleared while the list has no
// window keep their own states and user data, as the same change made with the window
// does; no state survives into new items.
TEST_F(XcCustomCheckListBoxTest, ItemsChangedWithoutAWindowKeepTheirOwnStatesAndUserData)
{
    struct TCase {
        const char* Name;
        std::function<void(TXcCheckListBox*)> Change;
    };
    const TCase Cases[] = {
        {"inserted", [](TXcCheckListBox* L) { L->Items()->Insert(0, "new"); }},
        {"deleted", [](TXcCheckListBox* L) { L->Items()->Delete(0); }},
        {"replaced", [](TXcCheckListBox* L) { L->Items()->Put(2, "renamed"); }},
        {"exchanged", [](TXcCheckListBox* L) { L->Items()->Exchange(0, 1); }},
        {"sorted", [](TXcCheckListBox* L) { L->SetSorted(true); }},
        {"cleared and filled",
         [](TXcCheckListBox* L) {
             L->Clear();
             L->Items()->SetCommaText("x,y,z");
         }},
    };
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Every run gets a new list holding c, a, b with states 1, 0, 2 and user data 42, 0, -7.
        const auto Make = [this]() -> TWinControl* {
            auto* L = New<TXcCheckListBox>(Form.get());
            L->SetParent(Form.get());
            L->SetBounds(140, 10, 120, 100);
            L->Items()->SetCommaText("c,a,b");
            L->SetState(0, 1);
            L->SetState(2, 2);
            L->SetItemData(0, 42);
            L->SetItemData(2, -7);
            return L;
        };
        // Writes each item as text=state/data, for example "c=1/42 ", so a whole list compares as
        // one string.
        const auto Read = [](TWinControl* Control) {
            auto* L = static_cast<TXcCheckListBox*>(Control);
            std::string Text;
            for (int I = 0; I < L->Count(); ++I)
                Text += L->Items()->Strings(I) + "=" + std::to_string(L->GetState(I)) + "/" +
                        std::to_string(L->GetItemData(I)) + " ";
            return Text;
        };
        // Runs the same change on one list made with a window and one made without, as the
        // result's two fields show, and reads both with Read.
        const TWindowlessChange Run = ChangeWithAndWithoutWindow(
            Make, [&](TWinControl* C) { Case.Change(static_cast<TXcCheckListBox*>(C)); }, Read);
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
    }
}

// 0b111 checks all three items and item 0 gets data 99. Deleting item 0 takes its state and data
// with it: the two items left stay checked, and the new item 0 reads data 0. After Clear and
// refill, no old state comes back.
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

// The message carries the index that failed, here 2 on a list of two items.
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

// Click(1, 2) lands in item 1's button. A check box alternates between 1 and 0. Three states go 0,
// 2, 1, 0. A radio button stays chosen unless unselecting is allowed. OnClickCheck fires once per
// click, even when the state does not change.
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
        // The handler counts calls and checks that the list itself is reported as the sender.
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

// Choosing item 2 unchooses item 0, so a single 1 moves with the click and Value reports the
// chosen index, 2.
TEST_F(XcCustomCheckListBoxTest, RadioChoiceMovesToTheClickedItem)
{
    List->SetBtnMode(blRadioButton);
    Fill(3);
    Click(0, 2);
    Click(2, 2);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(List->Value(), 2);
}

// Ten pixels past the button lands on the item's text. That click toggles only once SelectByClick
// is on.
TEST_F(XcCustomCheckListBoxTest, ClicksBesideTheButtonToggleOnlyWithSelectByClick)
{
    Fill(2);
    // Uses the list's own ButtonWidth, so the offset stays past the button whatever its width.
    const int Beside = List->ButtonWidth() + 10;
    Click(0, Beside);
    EXPECT_FALSE(List->GetChecked(0));
    List->SetSelectByClick(true);
    Click(0, Beside);
    EXPECT_TRUE(List->GetChecked(0));
}

// Left to right, the zone covers x from 0 to Width - 1. Right to left, it covers Right - Width + 1
// to Right - 1. With a 16-pixel button on a 120-pixel row, clicks at 105 to 119 toggle, and a
// click at 104 does not.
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
        // Each case starts unchecked, so Toggles matches whether the item is checked after the
        // click.
        List->SetChecked(0, false);
        Click(0, C.X);
        EXPECT_EQ(List->GetChecked(0), C.Toggles);
    }
}

// Read-only mode blocks both the space key and a click on the button. SetChecked from code still
// changes the state.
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

// Bit 30 of a WM_CHAR lParam holds the key's previous state, so three repeats after the first
// press must neither toggle nor fire OnClickCheck again.
TEST_F(XcCustomCheckListBoxTest, HoldingSpaceTogglesTheItemOnce)
{
    constexpr LPARAM Repeated = LPARAM{1} << 30;  // the key was down before this message
    Fill(2);
    List->SetItemIndex(1);
    int Checks = 0;
    List->OnClickCheck = [&](TObject*) { ++Checks; };
    List->Perform(WM_CHAR, ' ', 1);
    for (int I = 0; I < 3; ++I)
        List->Perform(WM_CHAR, ' ', Repeated | 1);
    EXPECT_TRUE(List->GetChecked(1));
    EXPECT_EQ(Checks, 1);
}

// In virtual mode a click still moves ItemIndex, and neither the click nor the space key throws or
// fires OnClickCheck.
TEST_F(XcCustomCheckListBoxTest, AVirtualListTakesClicksAndSpaceWithoutButtons)
{
    // Its window keeps no item data, so its items have no states to change.
    List->OnData = [](TWinControl*, int Index, std::string& Data) { Data = "row " + std::to_string(Index); };
    List->SetVirtualMode(true);
    List->SetVirtualCount(5);
    int Checks = 0;
    List->OnClickCheck = [&](TObject*) { ++Checks; };
    EXPECT_NO_THROW(Click(1, 2));
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_NO_THROW(PressSpace());
    EXPECT_EQ(Checks, 0);
}

// ButtonWidth is the gap plus the check width plus 2: with gap 3 and a 13-pixel check, that is 18.
// The item's image is as wide as the button and as tall as the check plus 2.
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

// Checked and unchecked paintings must differ somewhere in the button column. From ButtonWidth to
// x 119, across the 16 rows, every pixel must match, so the state changes only the button.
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

// Without the default look the button is one cell of the library's strip: the cell of the
// state, its disabled twin when the item cannot be used, the strip's key colour left out.
TEST_F(XcCustomCheckListBoxTest, WithoutTheDefaultLookTheButtonIsTheStripsCellForTheState)
{
    // There are six 8 x 8 cells, in enabled and disabled pairs: cells 0 and 1 are unchecked, 2 and
    // 3 checked, 4 and 5 third state. Each cell's top-left pixel is fuchsia, the strip's key
    // colour.
    const TColor Cells[6] = {clRed, clMaroon, clLime, clGreen, clBlue, clNavy};
    std::unique_ptr<TBitmap, TObjectDeleter> Strip(New<TBitmap>());
    Strip->SetPixelFormat(pf24bit);
    Strip->SetSize(48, 8);
    for (int Cell = 0; Cell < 6; ++Cell) {
        Strip->Canvas()->Brush()->SetColor(Cells[Cell]);
        Strip->Canvas()->FillRect(TRect{Cell * 8, 0, Cell * 8 + 8, 8});
        Strip->Canvas()->SetPixels(Cell * 8, 0, clFuchsia);
    }
    Strip->SetTransparentColor(clFuchsia);
    xc::LibraryApplication->SetCheckBitmap(std::move(Strip));
    Fill(1);
    List->SetBtnDefault(false);
    // With the default look off, the button is one 8-pixel cell plus 2.
    ASSERT_EQ(List->ButtonWidth(), 8 + 2);
    struct TCellCase {
        TXcButtonListMode Mode;
        uint8_t State;
        bool Enabled;
        int Cell;
    };
    const TCellCase Cases[] = {
        {blCheckBox, 0, true, 0},    {blCheckBox, 1, true, 2},  {blCheckBox3State, 2, true, 4},
        {blCheckBox, 0, false, 1},   {blCheckBox, 1, false, 3}, {blCheckBox3State, 2, false, 5},
        {blRadioButton, 1, true, 2},
    };
    for (const TCellCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "mode " << C.Mode << ", state " << int(C.State) << ", enabled "
                                        << C.Enabled);
        List->SetBtnMode(C.Mode);
        List->SetState(0, C.State);
        List->SetEnabled(C.Enabled);
        auto Painted = PaintClean(0);
        // The 8 x 8 cell centred in the 10 x 16 button column: from (1, 4).
        EXPECT_EQ(PixelAt(Painted.get(), 1, 4), clWhite) << "the key colour shows the item";
        // The cell spans x 1 to 8 and y 4 to 11. (2, 4) and (8, 11) lie inside it, while (1, 3),
        // (9, 11) and (1, 12) lie just outside.
        EXPECT_EQ(PixelAt(Painted.get(), 2, 4), Cells[C.Cell]);
        EXPECT_EQ(PixelAt(Painted.get(), 8, 11), Cells[C.Cell]);
        EXPECT_EQ(PixelAt(Painted.get(), 1, 3), clWhite);
        EXPECT_EQ(PixelAt(Painted.get(), 9, 11), clWhite);
        EXPECT_EQ(PixelAt(Painted.get(), 1, 12), clWhite);
    }
    // A theme is passed and the recorder is installed, yet it gets no call once a strip is set.
    TCheckThemes Themes;
    const TThemesInPlace Installed(&Themes);
    std::unique_ptr<TBitmap, TObjectDeleter> Target(New<TBitmap>());
    Target->SetSize(20, 20);
    DrawCheckButton(Target->Canvas(), TRect{0, 0, 20, 20}, SomeTheme, false, true, true, blCheckBox, 1);
    EXPECT_EQ(Themes.Calls, 0) << "the strip comes before a theme";
}

// With a theme the button is the theme's part in its normal state for the item's state;
// the theme shows no disabled look.
TEST_F(XcCustomCheckListBoxTest, AThemedButtonIsTheThemesPartInItsNormalState)
{
    // Installs the recorder, so the drawing calls below reach it and no real theme does.
    TCheckThemes Themes;
    const TThemesInPlace Installed(&Themes);
    struct TThemeCase {
        TXcButtonListMode Mode;
        uint8_t State;
        bool Enabled;
        int Part;
        int ThemeState;
    };
    const TThemeCase Cases[] = {
        {blCheckBox, 0, true, BP_CHECKBOX, CBS_UNCHECKEDNORMAL},
        {blCheckBox, 1, true, BP_CHECKBOX, CBS_CHECKEDNORMAL},
        {blCheckBox3State, 2, true, BP_CHECKBOX, CBS_MIXEDNORMAL},
        {blCheckBox, 1, false, BP_CHECKBOX, CBS_CHECKEDNORMAL},
        {blRadioButton, 0, true, BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL},
        {blRadioButton, 1, false, BP_RADIOBUTTON, RBS_CHECKEDNORMAL},
    };
    std::unique_ptr<TBitmap, TObjectDeleter> Target(New<TBitmap>());
    Target->SetSize(40, 40);
    const int Check = xc::LibraryApplication->CheckWidth();
    const int High = xc::LibraryApplication->CheckHeight();
    for (const TThemeCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << "mode " << C.Mode << ", state " << int(C.State) << ", enabled "
                                        << C.Enabled);
        // Reset for each case, so exactly one draw per call can be checked.
        Themes.Calls = 0;
        DrawCheckButton(Target->Canvas(), TRect{10, 10, 40, 40}, SomeTheme, true, true, C.Enabled, C.Mode, C.State);
        EXPECT_EQ(Themes.Calls, 1);
        EXPECT_EQ(Themes.Part, C.Part);
        EXPECT_EQ(Themes.State, C.ThemeState);
        // The check is centred in the 30-pixel box that starts at 10. For a 13-pixel check, Left
        // is 10 + 17 / 2 = 18 with integer division.
        const int Left = 10 + (30 - Check) / 2;
        const int Top = 10 + (30 - High) / 2;
        EXPECT_EQ(Themes.Drawn, (TRect{Left, Top, Left + Check, Top + High}));
    }
}

// Without a theme the button is the platform's check box or radio button for the state,
// inactive for an item that cannot be used; flat radio buttons get the flat look, a flat
// check box loses its 3D edge for a thin shadow-coloured frame.
TEST_F(XcCustomCheckListBoxTest, AnUnthemedButtonIsThePlatformsButtonForStateAndLook)
{
    Fill(1);
    // With themes off the list has no button theme, so drawing goes to the platform's frame
    // controls.
    List->SetCtlXP(false);
    ASSERT_EQ(List->ButtonTheme(), nullptr);
    const int Check = xc::LibraryApplication->CheckWidth();
    const int High = xc::LibraryApplication->CheckHeight();
    struct TFrameCase {
        const char* Name;
        TXcButtonListMode Mode;
        uint8_t State;
        bool Enabled;
        bool Flat;
        UINT Flags;
    };
    const TFrameCase Cases[] = {
        {"unchecked", blCheckBox, 0, true, false, DFCS_BUTTONCHECK},
        {"checked", blCheckBox, 1, true, false, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {"grayed", blCheckBox3State, 2, true, false, DFCS_BUTTON3STATE | DFCS_CHECKED},
        {"checked, disabled", blCheckBox, 1, false, false, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE},
        {"radio", blRadioButton, 0, true, false, DFCS_BUTTONRADIO},
        {"flat radio, chosen", blRadioButton, 1, true, true, DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_FLAT},
        {"flat check box", blCheckBox, 1, true, true, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {"flat grayed, disabled", blCheckBox3State, 2, false, true, DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_INACTIVE},
    };
    for (const TFrameCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        List->SetBtnMode(C.Mode);
        List->SetState(0, C.State);
        List->SetEnabled(C.Enabled);
        List->SetBtnFlat(C.Flat);
        auto Painted = PaintClean(0);

        std::unique_ptr<TBitmap, TObjectDeleter> Expected(New<TBitmap>());
        Expected->SetPixelFormat(pf24bit);
        Expected->SetSize(List->ButtonWidth(), 16);
        TCanvas* E = Expected->Canvas();
        E->Brush()->SetColor(clWhite);
        E->FillRect(TRect{0, 0, List->ButtonWidth(), 16});
        // Centres the check in the button column and the 16-pixel row, the same way the list
        // places it.
        const int Left = (List->ButtonWidth() - Check) / 2;
        const int Top = (16 - High) / 2;
        RECT Box{Left, Top, Left + Check, Top + High};
        // A flat check box is drawn with its frame clipped to the area 2 pixels inside the box,
        // which drops the 3D edge. A 1-pixel shadow-coloured rectangle, inset by 1, is then drawn
        // around it. Radio buttons and non-flat boxes use DrawFrameControl with the case's flags
        // unchanged.
        if (C.Flat && C.Mode != blRadioButton) {
            HRGN Inner = CreateRectRgn(Left + 2, Top + 2, Left + Check - 2, Top + High - 2);
            SelectClipRgn(E->Handle(), Inner);
            DrawFrameControl(E->Handle(), &Box, DFC_BUTTON, C.Flags);
            SelectClipRgn(E->Handle(), nullptr);
            DeleteObject(Inner);
            E->Brush()->SetStyle(bsClear);
            E->Pen()->SetColor(clBtnShadow);
            E->Rectangle(Left + 1, Top + 1, Left + Check - 1, Top + High - 1);
        } else {
            DrawFrameControl(E->Handle(), &Box, DFC_BUTTON, C.Flags);
        }
        // Every pixel of the button column must equal the reference painting.
        for (int X = 0; X < List->ButtonWidth(); ++X)
            for (int Y = 0; Y < 16; ++Y)
                ASSERT_EQ(PixelAt(Painted.get(), X, Y), PixelAt(Expected.get(), X, Y)) << X << "," << Y;
    }
}

// The buttons are drawn in a theme of their own: the window the list stands on keeps its
// theme (none here), or a system control standing there would draw itself as a button from
// then on.
TEST_F(XcCustomCheckListBoxTest, ThemedButtonsLeaveTheThemeOfTheWindowTheListStandsOnAlone)
{
    TVersionSixControls VersionSix;
    ASSERT_TRUE(VersionSix.InUse());
    // Without a visual style no button theme exists, so nothing can be checked.
    if (!xc::LibraryApplication->UseThemes())
        GTEST_SKIP() << "no visual style";
    // The list is placed on a panel, so the window it stands on is one whose theme can be read.
    auto* Box = New<TPanel>(Form.get());
    Box->SetParent(Form.get());
    Box->SetBounds(0, 0, 200, 160);
    List->SetParent(Box);
    Fill(1);
    Form->Show();
    // The second pass runs after SetCtlXP has been switched off and on, so it checks a theme made
    // again on the new window.
    for (const char* When : {"themed from its first window", "themed again on a new window"}) {
        SCOPED_TRACE(When);
        PaintItem(0, 0);
        ASSERT_NE(List->ButtonTheme(), nullptr);
        // The panel must still have no theme after the buttons have been drawn themed.
        EXPECT_EQ(GetWindowTheme(Box->Handle()), nullptr);
        List->SetCtlXP(false);
        List->SetCtlXP(true);
    }
}

// A print into a context whose origin is moved (a parent printing its children) shows the
// buttons as the screen does.
TEST_F(XcCustomCheckListBoxTest, APrintAtAnOffsetShowsTheSameButtons)
{
    // Each case compares the on-screen painting with a print sent through CN_DRAWITEM into a
    // context whose origin is moved to (20, 24).
    Fill(1);
    List->SetColor(clWhite);
    const struct {
        const char* Name;
        TXcButtonListMode Mode;
        bool Flat;
        bool Themed;
    } Cases[] = {
        {"flat check box", blCheckBox, true, false},
        {"check box", blCheckBox, false, false},
        {"flat radio", blRadioButton, true, false},
        {"themed check box", blCheckBox, true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        List->SetCtlXP(C.Themed);
        List->SetBtnMode(C.Mode);
        List->SetState(0, 1);
        List->SetBtnFlat(C.Flat);
        auto OnScreen = PaintItem(0, 0);
        std::unique_ptr<TBitmap, TObjectDeleter> Print(New<TBitmap>());
        Print->SetPixelFormat(pf24bit);
        Print->SetSize(140, 40);
        HDC DC = Print->Canvas()->Handle();
        // The item rectangle stays at (0, 0) in logical coordinates, so its pixels land at (20,
        // 24) in the bitmap.
        SetViewportOrgEx(DC, 20, 24, nullptr);
        DRAWITEMSTRUCT Item{};
        Item.CtlType = ODT_LISTBOX;
        Item.itemAction = ODA_DRAWENTIRE;
        Item.hwndItem = List->Handle();
        Item.hDC = DC;
        Item.rcItem = {0, 0, 120, 16};
        List->Perform(CN_DRAWITEM, 0, reinterpret_cast<intptr_t>(&Item));
        // Restores the origin so the bitmap's context is left as it was before the pixels are
        // read.
        SetViewportOrgEx(DC, 0, 0, nullptr);
        // Each button pixel of the print, shifted by (20, 24), must equal the same pixel painted
        // on screen.
        for (int X = 0; X < List->ButtonWidth(); ++X)
            for (int Y = 0; Y < 16; ++Y)
                ASSERT_EQ(PixelAt(Print.get(), X + 20, Y + 24), PixelAt(OnScreen.get(), X, Y)) << X << "," << Y;
    }
}
}
