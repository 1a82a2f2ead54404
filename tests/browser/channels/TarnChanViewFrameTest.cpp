/*
 * Drives the channel frame that shows the levels of a DMX area or of one of its blocks, using the
 * fixture's three-block input area. SetUp places a client-aligned frame on the shown form; tests
 * bind it with SetArea or SetBlock, pick entries in the area selector through Choose, and check
 * what the view, combo boxes, bars and sources panel then show. Levels are checked both ways: a
 * block level written directly must appear in the view after RefreshView, and a level set through
 * the frame's active collection must reach the block.
 */
#include "browser/channels/TarnChanViewFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Components/skins/bars/kScrollBar.h"
#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kSplitter.h"
#include "Components/skins/tools/kToolBar.h"
#include "browser/channels/ChanColl.h"
#include "browser/channels/ChannelView.h"
#include "browser/channels/InpSources.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/ToolWin.h"
#include "tests/browser/channels/DmxAreaFixture.h"
#include "tests/tarnobject/NoticeRecorder.h"

namespace {

class TarnChanViewFrameTest : public DmxAreaFixture {
protected:
    void SetUp() override
    {
        // The fixture's SetUp runs first because the frame is created on the form it makes.
        DmxAreaFixture::SetUp();
        Frame = New<TTarnChanFrame>(Form);
        Frame->SetAlign(alClient);
        Frame->SetParent(Form);
        Form->Show();
    }

    static std::vector<std::string> ItemsOf(TkComboBox* Combo)
    {
        std::vector<std::string> Result;
        for (int I = 0; I < Combo->Items()->Count(); ++I)
            Result.push_back(Combo->Items()->Strings(I));
        return Result;
    }

    // Sets the index and then calls the change handler directly, the same handler a pick from the
    // list reaches.
    void Choose(int Index)
    {
        Frame->ComboBox2->SetItemIndex(Index);
        Frame->ComboBox2Change(Frame->ComboBox2);
    }

    uint8_t ShownLevel(uint16_t Channel)
    {
        // Channels count from 1 while ObjectAt counts from 0, so channel 1 is cell 0.
        return As<TVChannel>(Frame->View->CurrentCells()->ObjectAt(Channel - 1))->Level;
    }

    TTarnChanFrame* Frame = nullptr;
};

}  // namespace

TEST_F(TarnChanViewFrameTest, SelectorOffersTheWholeAreaAndEachBlock)
{
    // Item 0 stands for the whole area and item N + 1 for block N; the whole area shows 3 × 512
    // channels.
    Frame->SetArea(Area);
    EXPECT_EQ(ItemsOf(Frame->ComboBox2), (std::vector<std::string>{"All", "Block 1", "Block 2", "Block 3"}));
    EXPECT_EQ(Frame->ComboBox2->ItemIndex(), 0);
    EXPECT_EQ(Frame->View->ChannelCount(), 3 * 512);

    Choose(1);
    EXPECT_EQ(Frame->Block(), Area->GetBlock(0));
    EXPECT_EQ(Frame->View->ChannelCount(), Area->GetBlock(0)->Size());

    Choose(0);
    EXPECT_EQ(Frame->Block(), nullptr);
    EXPECT_EQ(Frame->View->ChannelCount(), 3 * 512);
}

TEST_F(TarnChanViewFrameTest, LevelsGoThroughTheAreaOrTheBoundBlock)
{
    // Over the whole area channel C maps to block (C - 1) / 512 at position (C - 1) % 512, so 513
    // goes to block 1 at 0 and 1536 to block 2 at 511; bound to one block, channel C is that
    // block's position C - 1.
    const struct {
        int Bound;  // -1: the whole area
        uint16_t Channel;
        int Block;
        uint16_t Pos;
    } Cases[] = {
        {-1, 1, 0, 0}, {-1, 513, 1, 0}, {-1, 1536, 2, 511}, {1, 1, 1, 0}, {2, 512, 2, 511},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE("bound " + std::to_string(Case.Bound) + " channel " + std::to_string(Case.Channel));
        if (Case.Bound < 0) {
            // SetBlock(nullptr) comes before SetArea so no block stays bound from the previous
            // case.
            Frame->SetBlock(nullptr);
            Frame->SetArea(Area);
        } else {
            Frame->SetBlock(Area->GetBlock(Case.Bound));
        }
        TDmxBlock* Target = Area->GetBlock(Case.Block);
        Target->SetLevel(Case.Pos, 99);
        Frame->RefreshView();
        EXPECT_EQ(ShownLevel(Case.Channel), 99) << "read";

        Frame->ActiveCollection()->SetLevel(Case.Channel, 42);
        EXPECT_EQ(Target->GetLevel(Case.Pos), 42) << "written";
        // Back to 0 so the next case starts from clear levels.
        Target->SetLevel(Case.Pos, 0);
    }
}

TEST_F(TarnChanViewFrameTest, BindingABlockSelectsItsItemAndBindsItsArea)
{
    // Binding a block alone also binds its area, selects item 3 for block 2 and binds the sources
    // frame to the block.
    Frame->SetBlock(Area->GetBlock(2));
    EXPECT_EQ(Frame->Area(), Area);
    EXPECT_EQ(Frame->ComboBox2->ItemIndex(), 3);
    EXPECT_EQ(Frame->SourceFrame1->BoundObject(), Area->GetBlock(2));
    EXPECT_EQ(Frame->View->ChannelCount(), 512);
}

TEST_F(TarnChanViewFrameTest, ShowingTheWholeAreaHidesTheSourcesForGood)
{
    // Sources start shown on a new frame.
    ASSERT_TRUE(Frame->SourcesShown());
    Frame->SetArea(Area);
    EXPECT_FALSE(Frame->SourcesShown());
    EXPECT_FALSE(Frame->kSplitter1->Visible());
    EXPECT_FALSE(Frame->ShowSourcesButton->Visible());

    // Picking a block afterwards does not bring them back.
    Choose(2);
    EXPECT_FALSE(Frame->SourcesShown());
    EXPECT_FALSE(Frame->ShowSourcesButton->Visible());

    // Once sources are available again the earlier shown state returns, with the toggle button
    // down to match.
    Frame->SetSourcesAvailable(true);
    EXPECT_TRUE(Frame->SourcesShown()) << "they were shown before the area hid them";
    EXPECT_TRUE(Frame->ShowSourcesButton->Down());
}

TEST_F(TarnChanViewFrameTest, BothBoxesAreListsThatShowEightItemsBeforeTheyScroll)
{
    for (TkComboBox* Combo : {Frame->EditCombo, Frame->ComboBox2}) {
        SCOPED_TRACE(Combo->Name());
        EXPECT_EQ(Combo->Style(), csDropDownList);
        EXPECT_EQ(Combo->DropDownCount(), 8);
    }
}

TEST_F(TarnChanViewFrameTest, EditComboSwitchesBetweenMonitorAndEdit)
{
    EXPECT_EQ(ItemsOf(Frame->EditCombo), (std::vector<std::string>{"Monitor", "Edit"}));
    // The edit combo starts on Edit.
    EXPECT_EQ(Frame->EditCombo->ItemIndex(), 1);

    // Monitor hides the channel bar and its control item and disables the combo, so the test comes
    // back through SetMonitorOnly(false), which puts the combo on Edit again and shows the bar.
    Frame->EditCombo->SetItemIndex(0);
    Frame->EditComboChange(Frame->EditCombo);
    EXPECT_TRUE(Frame->MonitorOnly());
    EXPECT_FALSE(Frame->Channelbar->Visible());
    EXPECT_FALSE(Frame->ChannelControlItem->Visible());
    EXPECT_FALSE(Frame->EditCombo->Enabled());

    Frame->SetMonitorOnly(false);
    EXPECT_EQ(Frame->EditCombo->ItemIndex(), 1);
    EXPECT_TRUE(Frame->EditCombo->Enabled());
    EXPECT_TRUE(Frame->Channelbar->Visible());
}

TEST_F(TarnChanViewFrameTest, TheFrameMakesANetworkViewAndCarriesTheChannelFramesAdapter)
{
    // The frame's view is a TTarnChanView owned by the frame; before any area is bound it shows no
    // channels but already has an active collection.
    auto* View = dynamic_cast<TTarnChanView*>(Frame->View);
    ASSERT_NE(View, nullptr);
    EXPECT_EQ(View->Frame(), Frame);
    EXPECT_EQ(View->Name(), "ChannelDisplay");
    EXPECT_EQ(View->Owner(), Frame);
    EXPECT_EQ(View->ChannelCount(), 0);
    ASSERT_NE(View->ActiveCollection(), nullptr);

    // Exactly one TkFrameAdapter must be among the frame's components and it must handle this
    // frame; the skin query sent to the frame's handle then answers 1.
    int Adapters = 0;
    for (int I = 0; I < Frame->ComponentCount(); ++I)
        Adapters += dynamic_cast<TkFrameAdapter*>(Frame->Components(I)) ? 1 : 0;
    EXPECT_EQ(Adapters, 1);
    EXPECT_EQ(Frame->kFrameAdapter1->HandledFrame(), Frame);
    EXPECT_EQ(SendMessageA(Frame->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_ISSKINNED), 0), 1);
}

TEST_F(TarnChanViewFrameTest, TheNetworkViewOwnsAnEmptyCollectionAndFreesItWithTheFrame)
{
    // A second frame, freed within the test, so the end of its collection can be watched.
    auto* Own = New<TTarnChanFrame>(Form);
    TActiveColl* Coll = Own->View->ActiveCollection();
    ASSERT_NE(Coll, nullptr);
    EXPECT_EQ(Coll->MaxChannels(), 0);
    EXPECT_EQ(Coll->Count(), 0);
    EXPECT_NE(Coll, Frame->View->ActiveCollection()) << "each view has its own";

    // The collection's level writer holds the token while the collection lives.
    auto Token = std::make_shared<int>(0);
    std::weak_ptr<int> Alive = Token;
    // Once Token is reset the lambda holds the only copy, so Alive expires exactly when the
    // collection's level writer is destroyed.
    Coll->SetLevelWriter([Token](uint16_t, uint8_t) {});
    Token.reset();
    ASSERT_FALSE(Alive.expired());
    // Records notices only while in scope: the constructor installs the recorder and the
    // destructor restores the notify service, so the count is read before the block ends.
    struct TRecording : TNoticeRecorder {
        TRecording() { InstallNoticeRecorder(); }
        ~TRecording() { RestoreNotifyService(); }
        using TNoticeRecorder::Count;
    };
    int DeletionNotices = 0;
    {
        TRecording Recording;
        Own->Free();
        DeletionNotices = Recording.Count(OM_SobjToBeDeleted, Coll);
    }
    EXPECT_TRUE(Alive.expired());
    EXPECT_EQ(DeletionNotices, 0) << "the view's own collection belongs to no tree";
}

TEST_F(TarnChanViewFrameTest, TheBarsAreDraggedWholeAndTheChannelBarIsTheUsersToArrange)
{
    EXPECT_EQ(Frame->Formatbar->DragMode(), dmAutomatic);
    EXPECT_EQ(Frame->Channelbar->DragMode(), dmAutomatic);
    EXPECT_TRUE(Frame->Channelbar->AutoSize());
    EXPECT_TRUE(Frame->Channelbar->Customizable());
    EXPECT_EQ(Frame->Channelbar->ButtonWidth(), 26);
    EXPECT_EQ(Frame->Formatbar->ButtonWidth(), 41);
    // The scroll bar must be framed, opaque and accept double clicks.
    for (TControlStyleItem Item : {csFramed, csOpaque, csDoubleClicks})
        EXPECT_TRUE(Frame->ScrollBar1->ControlStyle().Contains(Item)) << Item;

    // The channel bar's buttons in order; "Th" and "@" are drop-down buttons.
    const struct {
        const char* Caption;
        TToolButtonStyle Style;
    } Buttons[] = {
        {"Ch", tbsButton},  {"-", tbsButton},   {"+", tbsButton},   {"Th", tbsDropDown},
        {"Inv", tbsButton}, {"All", tbsButton}, {"@", tbsDropDown}, {"+%", tbsButton},
        {"-%", tbsButton},  {"Rcc", tbsButton}, {"Rc", tbsButton},
    };
    ASSERT_EQ(Frame->Channelbar->ControlCount(), static_cast<int>(std::size(Buttons)));
    for (int I = 0; I < Frame->Channelbar->ControlCount(); ++I) {
        auto* Button = As<TToolButton>(Frame->Channelbar->Controls(I));
        EXPECT_EQ(Button->Caption(), Buttons[I].Caption) << I;
        EXPECT_EQ(Button->Style(), Buttons[I].Style) << Buttons[I].Caption;
    }

    // Where a drag of the channel bar ends, its client area ends at its last button.
    TkToolBar* Bar = Frame->Channelbar;
    // Autosize is turned off and the bar widened by 120 so its client width exceeds its buttons;
    // the end-drag handler must shrink it back to the right edge of the last button.
    Bar->SetAutoSize(false);
    Bar->SetWidth(Bar->Width() + 120);
    ASSERT_TRUE(Bar->OnEndDrag);
    Bar->OnEndDrag(Bar, nullptr, 0, 0);
    const TControl* Last = Bar->Controls(Bar->ControlCount() - 1);
    EXPECT_EQ(Bar->ClientWidth(), Last->Left() + Last->Width());
}
