/*
 * Tests the output window that shows the channels of a DMX area or block. It checks the caption
 * naming data direction, opening from context menus and finding an open window again, and monitor
 * levels refreshed on timer ticks. It also checks which drags the view accepts, toolbar and
 * splitter layout, and closing when sub-objects change at the area or above. The fixture's area,
 * fake clock and FindOutputForm come from DmxAreaFixture. TearDown frees every output window still
 * among the application's components before the base teardown.
 */
#include "browser/channels/Channelmap.h"

#include <gtest/gtest.h>

#include <string>

#include "Components/skins/controls/kComboBox.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kSplitter.h"
#include "Components/skins/tools/kToolBar.h"
#include "browser/Drag.h"
#include "browser/channels/ChannelView.h"
#include "browser/channels/InpSources.h"
#include "browser/channels/TarnChanViewFrame.h"
#include "platform/Timer.h"
#include "tarnnet/Connections.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnMenus.h"
#include "tests/browser/channels/DmxAreaFixture.h"

namespace {

class ChannelmapTest : public DmxAreaFixture {
protected:
    void TearDown() override
    {
        // OpenForm returns the first window found, so the loop repeats until none is left.
        while (TOutputform* Open = OpenForm())
            Open->Free();
        DmxAreaFixture::TearDown();
    }

    static TOutputform* OpenForm()
    {
        for (int I = 0; I < Application->ComponentCount(); ++I)
            if (auto* Found = dynamic_cast<TOutputform*>(Application->Components(I)))
                return Found;
        return nullptr;
    }

    static int OpenForms()
    {
        int N = 0;
        for (int I = 0; I < Application->ComponentCount(); ++I)
            N += dynamic_cast<TOutputform*>(Application->Components(I)) != nullptr;
        return N;
    }

    // Clicks the item captioned Caption of Obj's context menu (menu mode 1).
    static void ClickMenuItem(TTarnObject* Obj, const std::string& Caption)
    {
        // Menu mode 1 fills the context menu. A caption that is not found fails the test instead
        // of silently doing nothing.
        std::unique_ptr<TMenuEntry, TObjectDeleter> Menu(New<TMenuEntry>(nullptr));
        Obj->BuildPopupMenu(nullptr, 1, Menu.get(), FK_Text, 0, nullptr, 0, TMenuContext{}, 0);
        for (int I = 0; I < Menu->Count(); ++I)
            if (Menu->Items(I)->Caption() == Caption) {
                Menu->Items(I)->Click();
                return;
            }
        ADD_FAILURE() << "no item " << Caption;
    }

    static uint8_t ShownLevel(TOutputform* Output, uint16_t Channel)
    {
        // Cells are indexed from 0 while channels are numbered from 1, so channel 1 is cell 0.
        return As<TVChannel>(Output->TChanFrame1->View->CurrentCells()->ObjectAt(Channel - 1))->Level;
    }
};

}  // namespace

TEST_F(ChannelmapTest, CaptionNamesWhereTheDataComesFromAndGoesTo)
{
    const struct {
        uint8_t Kind;
        const char* AreaName;
        const char* Expected;
    } Cases[] = {
        {AK_Input, "A", "From A to T"},
        {AK_Output, "A", "From T to A"},
        {AK_Input, "", "From Rig to T"},
        {AK_Output, "", "From T to Rig"},
    };
    // An input area reads "From area to T" and an output area reads "From T to area". An empty
    // area name falls back to the owning object's name, Rig. A window opened on a block shows the
    // same caption as one opened on its area.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Expected);
        std::unique_ptr<TTarnObject, TObjectDeleter> Rig(New<TTarnObject>());
        Rig->SetName("Rig");
        Rig->EnsureSubObjects();
        TDmxArea* Shown = TDmxArea::Create(Case.Kind, 1);
        Shown->SetName(Case.AreaName);
        Rig->AddSubObject(Shown, false);

        std::unique_ptr<TOutputform, TObjectDeleter> Output(New<TOutputform>(Application, false, Shown));
        EXPECT_EQ(Output->Caption(), Case.Expected);
        EXPECT_EQ(Output->Bound(), Shown);
        // The area's window is freed before the block's window is opened, so only one exists at a
        // time.
        Output.reset();
        std::unique_ptr<TOutputform, TObjectDeleter> OfBlock(New<TOutputform>(Application, false, Shown->GetBlock(0)));
        EXPECT_EQ(OfBlock->Caption(), Case.Expected) << "a block's window names its area";
    }
}

TEST_F(ChannelmapTest, ShowBlockContentOpensTheWindowOnceAndFindsItAfterwards)
{
    TDmxBlock* Block = Area->GetBlock(1);
    EXPECT_EQ(ObjectBrowserService().FindOutputForm(Block), nullptr);

    // The window opens bound to the block in monitor-only mode, with editing disabled.
    ClickMenuItem(Block, "Show Block content");
    TOutputform* Output = FindOutputForm(Block);
    ASSERT_NE(Output, nullptr);
    EXPECT_EQ(ObjectBrowserService().FindOutputForm(Block), Output);
    EXPECT_TRUE(Output->Visible());
    EXPECT_TRUE(Output->TChanFrame1->MonitorOnly());
    EXPECT_FALSE(Output->TChanFrame1->EditCombo->Enabled());
    EXPECT_EQ(Output->TChanFrame1->Block(), Block);
    EXPECT_FALSE(Output->TChanFrame1->SourcesShown()) << "an input-side block has no sources";

    // Count stays 1, showing that the second menu click reuses the window rather than opening
    // another.
    ClickMenuItem(Block, "Show Block content");
    EXPECT_EQ(OpenForms(), 1) << "the second request finds the open window";
}

TEST_F(ChannelmapTest, ShowOutputOfAConnectionOpensItsOutputArea)
{
    std::unique_ptr<TConnection, TObjectDeleter> Conn(New<TConnection>());
    Conn->SetName("Box");
    Conn->SetOutputBlockCount(2, 0);
    ClickMenuItem(Conn.get(), "Show Output");
    TOutputform* Output = OpenForm();
    ASSERT_NE(Output, nullptr);
    EXPECT_EQ(Output->Bound(), Conn->GetOutputArea());
    EXPECT_EQ(Output->Caption(), "From T to Box");
    // Two output blocks of 512 channels each give 1024 shown channels.
    EXPECT_EQ(Output->TChanFrame1->View->ChannelCount(), 2 * 512);
    Output->Free();
}

TEST_F(ChannelmapTest, ShownLevelsFollowTheBlockInMonitorMode)
{
    TDmxBlock* Block = Area->GetBlock(0);
    ClickMenuItem(Block, "Show Block content");
    TOutputform* Output = FindOutputForm(Block);
    ASSERT_NE(Output, nullptr);
    TTarnChanFrame* Frame = Output->TChanFrame1;
    EXPECT_TRUE(Frame->Timer1->Enabled());

    // Block indices are 0-based and shown channels 1-based: index 0 is channel 1 and index 511 is
    // channel 512. The levels show only after the clock advances and the timer handler runs.
    Block->SetLevel(0, 200);
    Block->SetLevel(511, 17);
    FakeClock.Advance(100);
    Frame->Timer1Timer(Frame->Timer1);
    EXPECT_EQ(ShownLevel(Output, 1), 200);
    EXPECT_EQ(ShownLevel(Output, 512), 17);

    Block->SetLevel(0, 3);
    FakeClock.Advance(100);
    Frame->Timer1Timer(Frame->Timer1);
    EXPECT_EQ(ShownLevel(Output, 1), 3);
}

TEST_F(ChannelmapTest, TheWatchedViewTakesOnlyADmxBlockDraggedFromABrowser)
{
    std::unique_ptr<TOutputform, TObjectDeleter> Output(New<TOutputform>(Application, false, Area->GetBlock(0)));
    TChannelview* View = Output->TChanFrame1->View;
    ASSERT_TRUE(View->OnDragOver);
    ASSERT_TRUE(View->OnDragDrop);
    std::unique_ptr<TTarnObject, TObjectDeleter> Other(New<TTarnObject>());
    Other->SetName("Other");
    std::unique_ptr<TSDrag, TObjectDeleter> BlockDrag(New<TSDrag>(Area->GetBlock(1), 0, FK_Text));
    std::unique_ptr<TSDrag, TObjectDeleter> OtherDrag(New<TSDrag>(Other.get(), 0, FK_Text));
    const struct {
        const char* Name;
        TObject* Source;
        bool Accepted;
    } Cases[] = {
        {"a browser's drag of a block", BlockDrag.get(), true},
        {"a bare block", Area->GetBlock(1), false},
        {"a browser's drag of another object", OtherDrag.get(), false},
        {"nothing", nullptr, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Accept starts opposite to the expected answer, so the check also proves the handler
        // wrote it.
        bool Accept = !Case.Accepted;
        View->OnDragOver(View, Case.Source, 10, 10, dsDragMove, Accept);
        EXPECT_EQ(Accept, Case.Accepted);
    }

    // Only a browser drag wrapping a block is accepted; dropping one still leaves the window on
    // block 0.
    View->OnDragDrop(View, BlockDrag.get(), 10, 10);
    EXPECT_EQ(Output->Bound(), Area->GetBlock(0)) << "the drop changes nothing";
    EXPECT_EQ(Output->TChanFrame1->Block(), Area->GetBlock(0));
}

TEST_F(ChannelmapTest, TheWatchedFramesBarsHaveNarrowerButtons)
{
    std::unique_ptr<TOutputform, TObjectDeleter> Output(New<TOutputform>(Application, false, Area));
    EXPECT_EQ(Output->TChanFrame1->Formatbar->ButtonWidth(), 39);
    EXPECT_EQ(Output->TChanFrame1->Channelbar->ButtonWidth(), 27);
}

TEST_F(ChannelmapTest, TheWatchedFrameFitsItsWindow)
{
    std::unique_ptr<TOutputform, TObjectDeleter> Output(New<TOutputform>(Application, false, Area->GetBlock(0)));
    Output->Show();
    TTarnChanFrame* Frame = Output->TChanFrame1;
    // Right to left, the frame holds the 395-wide sources frame at the client edge, then the
    // splitter, then the channel panel. Each one ends where the next begins, and the window has no
    // horizontal scroll bar.
    ASSERT_TRUE(Frame->SourcesShown());
    EXPECT_EQ(Frame->Width(), Output->ClientWidth());
    EXPECT_EQ(Frame->ClientWidth(), Frame->Width()) << "no scroll bar";
    EXPECT_FALSE(Frame->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(Frame->SourceFrame1->Width(), 395);
    EXPECT_EQ(Frame->SourceFrame1->Left() + 395, Frame->ClientWidth());
    EXPECT_EQ(Frame->kSplitter1->Left() + Frame->kSplitter1->Width(), Frame->SourceFrame1->Left());
    EXPECT_EQ(Frame->ChanPanel->Left() + Frame->ChanPanel->Width(), Frame->kSplitter1->Left());
}

TEST_F(ChannelmapTest, AChangeOfSubObjectsAtTheAreaOrAboveClosesTheWindow)
{
    std::unique_ptr<TTarnObject, TObjectDeleter> Rig(New<TTarnObject>());
    Rig->EnsureSubObjects();
    Rig->AddSubObject(Area, false);
    std::unique_ptr<TTarnObject, TObjectDeleter> Elsewhere(New<TTarnObject>());
    const struct {
        const char* Name;
        TTarnObject* Reporter;
        bool Closes;
    } Cases[] = {
        {"a block", Area->GetBlock(1), false},
        {"another object", Elsewhere.get(), false},
        {"the area", Area, true},
        {"the area's owner", Rig.get(), true},
    };
    // Each case reopens the block's window. Only a change reported by the area or its owner closes
    // it; a block or an unrelated object leaves it open.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDmxBlock* Block = Area->GetBlock(0);
        ClickMenuItem(Block, "Show Block content");
        ASSERT_NE(FindOutputForm(Block), nullptr);

        Case.Reporter->SubObjectsChanged(false, false, false);
        // Pending messages are processed before the window count is checked.
        Application->ProcessMessages();
        EXPECT_EQ(FindOutputForm(Block) == nullptr, Case.Closes);
        EXPECT_EQ(OpenForms(), Case.Closes ? 0 : 1);
    }
    Area = nullptr;  // Rig frees it
}
