/*
 * Tests the general browser window opened by OpenGeneralBrowser and ObjectBrowserService: how it
 * opens, its skin and system menu, closing when its root goes, a property panel that follows the
 * focused row, the timer repaint and the tracking window of referrers. On top of FieldEditFixture
 * with TkaEdit, SetUp builds a root "Rig" with children "A" and "B", both bound to
 * TRecordingFrame. Each test opens its window into Window, which TearDown frees before pumping
 * messages and freeing the root. Tests whose window closes itself set Window to nullptr so
 * TearDown does not free it a second time.
 */
#include "browser/BrowserForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Components/DataTreeview/DataTreeOptions.h"
#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/tools/kComboEdit.h"
#include "Components/skins/tools/kPanel.h"
#include "Components/skins/tools/kToolBar.h"
#include "Components/xc/XcSplt.h"
#include "browser/AllPropsFrame.h"
#include "browser/ObjectBrowserHead.h"
#include "browser/OnePropFrame.h"
#include "browser/ParamFilter.h"
#include "browser/STrack.h"
#include "browser/SkinnedTree.h"
#include "browser/trnSkinEdits.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnHooks.h"
#include "tests/browser/FieldEditFixture.h"
#include "tests/browser/FrameTestObjects.h"

namespace {

// Tells when it is freed.
class TWatchedObject : public TParamObject {
    TARN_CLASS(TWatchedObject, TParamObject)
public:
    // Points at a flag owned by the test; the destructor sets it, so a test can learn of the
    // freeing without touching the freed object.
    bool* Freed = nullptr;
    ~TWatchedObject() override
    {
        if (Freed)
            *Freed = true;
    }
};

// A referrer list of the tests: its scope is given; filling it lists two new objects
// named after the tracked one; PlainParams as set.
class TTestReferrers : public TReferrerList {
    TARN_CLASS(TTestReferrers, TReferrerList)
public:
    TTestReferrers() { EnsureSubObjects(); }
    TTarnObject* ScopeObject = nullptr;
    bool Plain = false;

    // Returns whatever the test set; with nullptr the tracking test expects TrackObject to open no
    // window.
    TTarnObject* Scope() override { return ScopeObject; }
    // Adds two new TParamObject referrers named from the tracked object's display name, e.g.
    // "Dimmer first" and "Dimmer second" for an object named "Dimmer"; they become sub-objects 0
    // and 1.
    void Fill(TTarnObject* Obj) override
    {
        for (const char* Name : {"first", "second"}) {
            auto* Referrer = New<TParamObject>();
            Referrer->SetName(Obj->GetDisplayName() + " " + Name);
            AddSubObject(Referrer, false);
        }
    }
    // The tracking test expects TrackingParams to leave DoDefault true when this answers true,
    // even for a listed referrer.
    bool PlainParams() override { return Plain; }
};

// Answers a referrer list with or without a scope.
class TTrackedObject : public TParamObject {
    TARN_CLASS(TTrackedObject, TParamObject)
public:
    TTarnObject* ListScope = nullptr;
    // Ignores both arguments and returns a new list on every call, with the scope the test put in
    // ListScope.
    TTarnObject* FindReferrers(intptr_t, intptr_t) override
    {
        auto* List = New<TTestReferrers>();
        List->ScopeObject = ListScope;
        return List;
    }
};

class BrowserWindows : public FieldEditFixture<TkaEdit> {
protected:
    void SetUp() override
    {
        FieldEditFixture::SetUp();
        InitBrowser();
        Root = New<TParamObject>();
        Root->SetName("Rig");
        for (const char* Name : {"A", "B"}) {
            auto* Child = New<TParamObject>();
            Child->SetName(Name);
            // The property panel builds a frame of this class for either child; the panel tests
            // cast to it and use its Refuse flag.
            Child->FrameClass = TRecordingFrame::StaticClass();
            Root->AddSubObject(Child, false);
        }
    }
    void TearDown() override
    {
        // The window goes before the root it shows, and Pump runs the messages queued meanwhile
        // before Root is freed.
        FreeAndNil(Window);
        Pump();
        FreeAndNil(Root);
        FieldEditFixture::TearDown();
    }

    // Index 0 is "A" and 1 is "B"; the cast holds because SetUp adds only TParamObject children.
    TParamObject* Child(int Index) const { return static_cast<TParamObject*>(Root->GetSubObject(Index)); }
    void Focus(TTarnObject* Obj)
    {
        // OM_NewObject goes straight to the browser frame with the object in WPARAM; pumping lets
        // work queued by it run before the test checks the result.
        Window->TarnBrowser1->Perform(OM_NewObject, reinterpret_cast<WPARAM>(Obj), 0);
        Pump();
    }

    TParamObject* Root = nullptr;
    TGeneralBrowser* Window = nullptr;
};

}  // namespace

// With flags 0 and no modal form the window is modeless, captioned with the root's display name,
// shows columns, hides the panel and both filter bars, splits at 52 percent and has the app-window
// style. ShowFilterBar's first argument shows the filter bar and its second the parameters bar.
TEST_F(BrowserWindows, ExploreOpensAModelessWindowUnlessAModalFormIsUp)
{
    Window = OpenGeneralBrowser(Root, 0, nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
    EXPECT_TRUE(Window->Visible());
    EXPECT_EQ(Window->Caption(), Root->GetDisplayName());
    EXPECT_EQ(Window->Root(), Root);
    EXPECT_EQ(Window->ObjectBrowserHeader->BoundObject(), Root);
    // The path field is shown, not typed in, and entering it selects nothing.
    EXPECT_FALSE(Window->ObjectBrowserHeader->kComboEdit1->DirectInput());
    EXPECT_FALSE(Window->ObjectBrowserHeader->kComboEdit1->AutoSelect());
    EXPECT_TRUE(Window->TarnBrowser1->WithColumns());
    EXPECT_FALSE(Window->ObjectPanel->Visible());
    EXPECT_EQ(Window->XcSplitterPanel1->Bars()->Items(0)->PosPercent(), 52);
    EXPECT_TRUE(GetWindowLongA(Window->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    TParameterFilter* Filter = Window->TarnBrowser1->ParameterFilter;
    EXPECT_TRUE(Filter->Visible());
    EXPECT_FALSE(Filter->FilterBar1->Visible());
    EXPECT_FALSE(Filter->ParamsBar->Visible());
    Window->ShowFilterBar(true, false);
    EXPECT_TRUE(Filter->FilterBar1->Visible());
    EXPECT_FALSE(Filter->ParamsBar->Visible());
    Window->ShowFilterBar(true, true);
    EXPECT_TRUE(Filter->ParamsBar->Visible());
    FreeAndNil(Window);

    // From here the application counts as running a modal form, until ModalFinished after the
    // BW_Modeless open.
    Application->ModalStarted();
    TFormBorderStyle Border = bsNone;
    // The scripted ShowModal answer records the form's border style and cancels, so
    // OpenGeneralBrowser returns only after the modal run, with nullptr.
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        Border = static_cast<TForm*>(Form)->BorderStyle();
        return static_cast<int>(mrCancel);
    });
    EXPECT_EQ(OpenGeneralBrowser(Root, 0, nullptr, nullptr), nullptr) << "shown modally and gone";
    EXPECT_EQ(Border, bsSizeToolWin);
    Window = OpenGeneralBrowser(Root, BW_Modeless, nullptr, nullptr);
    Application->ModalFinished();
    ASSERT_NE(Window, nullptr) << "flag 4 is modeless whatever is up";
    EXPECT_TRUE(Window->Visible());
}

// A window opened with flags 0 gets its skin from the "FORM" section and has no skinned title
// buttons.
TEST_F(BrowserWindows, TheWindowsSkinProviderTakesTheFormSectionWithoutTitleButtons)
{
    Window = OpenGeneralBrowser(Root, 0, nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->kSkinProvider1->SkinData()->SkinSection(), "FORM");
    EXPECT_EQ(Window->kSkinProvider1->TitleButtons()->Count(), 0);
}

TEST_F(BrowserWindows, AWindowWhoseRootGoesCloses)
{
    Window = OpenGeneralBrowser(Child(0), 0, nullptr, nullptr);
    bool Closed = false;
    // Records the window's destruction, which follows the root's deletion notice once messages are
    // pumped.
    Window->OnDestroy = [&](TObject*) { Closed = true; };
    Child(0)->NotifyToBeDeleted();
    Pump();
    EXPECT_TRUE(Closed);
    // The window freed itself; clearing the pointer keeps TearDown from freeing it again.
    Window = nullptr;
}

TEST_F(BrowserWindows, AnOwningWindowAnnouncesItsRootThenFreesIt)
{
    auto* Owned = New<TWatchedObject>();
    bool Freed = false;
    Owned->Freed = &Freed;
    TRecordingListener Listener;
    // Starts true, so the last expectation passes only if the checked announcement of Owned came
    // while it was still alive.
    bool FreedWhenAnnounced = true;
    Listener.OnMessage = [&](TObjMessage& Message) {
        // Only the announcement for Owned at which the listener's count reads 1 is checked.
        if (Message.Msg == OM_SobjToBeDeleted && Message.Obj == Owned && Listener.Count(OM_SobjToBeDeleted) == 1)
            FreedWhenAnnounced = Freed;
    };
    AddListener(&Listener);
    // BW_OwnsRoot makes closing the window free Owned, which the destructor reports through Freed.
    Window = OpenGeneralBrowser(Owned, BW_OwnsRoot, nullptr, nullptr);
    Window->Close();
    Pump();
    Window = nullptr;
    RemoveListener(&Listener);
    EXPECT_TRUE(Freed);
    EXPECT_GE(Listener.Count(OM_SobjToBeDeleted), 1);
    EXPECT_FALSE(FreedWhenAnnounced) << "announced first, then freed";
}

TEST_F(BrowserWindows, StayOnTopFromTheSystemMenu)
{
    Window = OpenGeneralBrowser(Root, 0, nullptr, nullptr);
    HMENU Menu = GetSystemMenu(Window->Handle(), FALSE);
    EXPECT_EQ(GetMenuItemID(Menu, 0), SC_BrowserStayOnTop);
    char Text[32] = {};
    GetMenuStringA(Menu, 0, Text, sizeof Text, MF_BYPOSITION);
    EXPECT_STREQ(Text, "Stay On Top");
    // Starting from off, the first command turns stay-on-top on and the second turns it off; the
    // menu's check mark must follow each time, and toggling must not change the item count.
    for (bool Expected : {true, false}) {
        Window->Perform(WM_SYSCOMMAND, SC_BrowserStayOnTop, 0);
        EXPECT_EQ(Window->IsStayOnTop(), Expected);
        Menu = GetSystemMenu(Window->Handle(), FALSE);
        EXPECT_EQ((GetMenuState(Menu, SC_BrowserStayOnTop, MF_BYCOMMAND) & MF_CHECKED) != 0, Expected);
        EXPECT_EQ(GetMenuItemCount(Menu), GetMenuItemCount(GetSystemMenu(Window->Handle(), FALSE)));
    }
}

TEST_F(BrowserWindows, ThePanelFollowsTheFocusUnlessTheFrameRefuses)
{
    Window = OpenGeneralBrowser(Root, BW_ShowPanel | BW_Modeless, nullptr, nullptr);
    // Expanding the root gives A and B rows in the tree before they are focused.
    Window->TarnBrowser1->STreeView1->SetExpanded(Window->TarnBrowser1->FindNode(Root), true);
    Focus(Child(0));
    auto* Frame = dynamic_cast<TRecordingFrame*>(Window->PropsFrame());
    ASSERT_NE(Frame, nullptr);
    EXPECT_EQ(Frame->BoundObject(), Child(0));
    EXPECT_EQ(Frame->Parent(), static_cast<TWinControl*>(Window->panel3));

    Focus(Child(1));
    // Focusing B keeps the same frame object and only rebinds it, since both children name the
    // same frame class.
    EXPECT_EQ(Window->PropsFrame(), Frame) << "the frame of the same class is reused";
    EXPECT_EQ(Frame->BoundObject(), Child(1));

    // While the frame refuses, the test expects the focus change to be undone: focus, panel object
    // and the frame's binding all stay on Child(1).
    Frame->Refuse = true;
    Focus(Child(0));
    EXPECT_EQ(Window->TarnBrowser1->FocusedObject(), Child(1)) << "the focus went back";
    EXPECT_EQ(Window->PanelObject(), Child(1));
    EXPECT_EQ(Frame->BoundObject(), Child(1));

    Window->Close();
    Pump();
    // Closing is refused too while the frame refuses; once allowed, ShowPropertyPanel(false)
    // returns true, hides the panel and drops the frame.
    EXPECT_TRUE(Window->Visible()) << "a refusing frame keeps the window open";
    Frame->Refuse = false;
    EXPECT_TRUE(Window->ShowPropertyPanel(false));
    EXPECT_FALSE(Window->ObjectPanel->Visible());
    EXPECT_EQ(Window->PropsFrame(), nullptr);
}

// The handler of title button 0 toggles the panel: the first press shows it with a frame bound to
// the focused child, the second hides it and frees the frame.
TEST_F(BrowserWindows, ATitleButtonsPressTogglesThePropertyPanel)
{
    Window = OpenGeneralBrowser(Root, BW_Modeless, nullptr, nullptr);
    Window->TarnBrowser1->STreeView1->SetExpanded(Window->TarnBrowser1->FindNode(Root), true);
    Focus(Child(0));
    ASSERT_FALSE(Window->ObjectPanel->Visible());
    Window->kSkinProvider1TitleButtons0MouseDown(nullptr, mbLeft, {}, 0, 0);
    EXPECT_TRUE(Window->ObjectPanel->Visible());
    auto* Frame = dynamic_cast<TRecordingFrame*>(Window->PropsFrame());
    ASSERT_NE(Frame, nullptr);
    EXPECT_EQ(Frame->BoundObject(), Child(0));
    Window->kSkinProvider1TitleButtons0MouseDown(nullptr, mbLeft, {}, 0, 0);
    EXPECT_FALSE(Window->ObjectPanel->Visible());
    EXPECT_EQ(Window->PropsFrame(), nullptr);
}

TEST_F(BrowserWindows, TheWindowsTimerHandlerRepaintsTheBrowsersChangedCells)
{
    Window = OpenGeneralBrowser(Root, BW_Modeless, nullptr, nullptr);
    TTarnBrowser* Browser = Window->TarnBrowser1;
    Browser->STreeView1->SetExpanded(Browser->FindNode(Root), true);
    Browser->STreeView1->Invalidate();
    Browser->STreeView1->Update();
    // After a full paint, Child(1)'s cells are queued in the browser's pending rectangle rather
    // than invalidated at once.
    ASSERT_TRUE(Browser->InvalidateObjectCells(Child(1), 0, false, 0));
    const TRect Pending = Browser->PendingRect();
    // Clearing the tree's update region leaves only what the timer handler invalidates for
    // GetUpdateRect to see.
    ValidateRect(Browser->STreeView1->Handle(), nullptr);
    // The handler must hand exactly the pending rectangle to the tree, empty it and stop Timer1.
    Window->TarnBrowser1Timer1Timer(nullptr);
    EXPECT_TRUE(Browser->RectEmpty());
    EXPECT_FALSE(Browser->Timer1->Enabled());
    RECT Update{};
    GetUpdateRect(Browser->STreeView1->Handle(), &Update, FALSE);
    EXPECT_EQ((TRect{Update.left, Update.top, Update.right, Update.bottom}), Pending);
}

TEST_F(BrowserWindows, GoingObjectsNeverReachAFrame)
{
    Window = OpenGeneralBrowser(Root, BW_ShowPanel | BW_Modeless, nullptr, nullptr);
    Window->TarnBrowser1->STreeView1->SetExpanded(Window->TarnBrowser1->FindNode(Root), true);
    Focus(Child(0));
    ASSERT_EQ(Window->FocusedObject(), Child(0));
    // Root is the owner of the focused child, so its deletion notice alone clears the focus and
    // the panel object.
    BroadcastObjMessage(OM_SobjToBeDeleted, Root, 0);
    EXPECT_EQ(Window->FocusedObject(), nullptr) << "an owner going is enough";
    EXPECT_EQ(Window->PanelObject(), nullptr);
}

TEST_F(BrowserWindows, AFieldIsEditedInTheAllPropertiesFrameOfAnExploredObject)
{
    Root->FrameClass = TallPropsFrm::StaticClass();
    // Opened through the service with BW_ShowPanel; Root's FrameClass makes the panel a
    // TallPropsFrm, whose third row edits the field shown as "5".
    Window = ObjectBrowserService().OpenBrowser(Root, BW_ShowPanel, nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
    auto* Frame = dynamic_cast<TallPropsFrm*>(Window->PropsFrame());
    ASSERT_NE(Frame, nullptr);
    ASSERT_EQ(Frame->Rows().size(), 3u);
    auto* Edit = dynamic_cast<TkaEdit*>(Frame->Rows()[2]->Editor());
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->Text(), "5");
    // Read before typing, so the check counts the single write that Enter makes.
    const int Writes = Root->Writes;
    TypeAndEnter(Edit, "42");
    EXPECT_EQ(Root->Byte, 42);
    EXPECT_EQ(Root->Writes, Writes + 1);
}

TEST_F(BrowserWindows, TheTrackingWindowListsTheReferringObjects)
{
    auto* Tracked = New<TTrackedObject>();
    Tracked->SetName("Dimmer");
    const int Forms = Screen->CustomFormCount();
    // The first list has no scope, so the screen's form count must stay the same.
    TrackObject(Tracked, 0, nullptr);
    EXPECT_EQ(Screen->CustomFormCount(), Forms) << "no scope: no window";

    Tracked->ListScope = Root;
    TrackObject(Tracked, 0, nullptr);
    TGeneralBrowser* Tracking = nullptr;
    // Keeps the last TGeneralBrowser on the screen; this test opens no other browser window.
    for (int I = 0; I < Screen->CustomFormCount(); ++I)
        if (auto* W = dynamic_cast<TGeneralBrowser*>(Screen->CustomForms(I)))
            Tracking = W;
    ASSERT_NE(Tracking, nullptr);
    auto* List = dynamic_cast<TTestReferrers*>(Tracking->Root());
    ASSERT_NE(List, nullptr);
    // rfind at position 0 checks that the display name starts with "Tracking ".
    EXPECT_EQ(List->GetDisplayName().rfind("Tracking ", 0), 0u);
    EXPECT_TRUE(Tracking->OwnsRoot());
    EXPECT_TRUE(Tracking->TarnBrowser1->STreeView1->TreeOptions()->SelectionOptions().Contains(toMultiSelect));

    TTarnObject* Referrer = List->GetSubObject(0);
    TLParamDef Own;
    TParamsOpt Opt;
    // Options are reset before each GetParams and TrackingParams call, so both start alike.
    InitParamsOpt(Opt);
    const uint16_t OwnCount = Referrer->GetParams(Own, Opt);
    TLParamDef Arr;
    InitParamsOpt(Opt);
    bool DoDefault = true;
    // For a listed referrer TrackingParams puts an "Owned by..." column (FI_OwnerText, width 216,
    // alignment 0) first and shifts the referrer's own columns up one, so the count is the own
    // count plus 1 and DoDefault turns false.
    EXPECT_EQ(TrackingParams(List, Referrer, Arr, Opt, DoDefault), OwnCount + 1);
    EXPECT_FALSE(DoDefault);
    EXPECT_EQ(Arr[0].Caption, "Owned by...");
    EXPECT_EQ(Arr[0].FieldId, FI_OwnerText);
    EXPECT_EQ(Arr[0].Width, 216);
    EXPECT_EQ(Arr[0].Alignment, 0);
    EXPECT_EQ(Arr[1].Caption, Own[0].Caption);
    // The referrer's first own column comes second and is 16 wider than it declares.
    EXPECT_EQ(Arr[1].Width, Own[0].Width + 16);
    EXPECT_TRUE(Arr[1].Options & 0x2000);
    EXPECT_TRUE(Opt.Flag13 & 0x01);

    // The list itself and Root, which the list does not hold, get 0 parameters and DoDefault stays
    // true.
    for (TTarnObject* Other : {static_cast<TTarnObject*>(List), static_cast<TTarnObject*>(Root)}) {
        DoDefault = true;
        EXPECT_EQ(TrackingParams(List, Other, Arr, Opt, DoDefault), 0);
        EXPECT_TRUE(DoDefault) << "the list itself and objects not listed keep their own parameters";
    }
    List->Plain = true;
    DoDefault = true;
    TrackingParams(List, Referrer, Arr, Opt, DoDefault);
    EXPECT_TRUE(DoDefault);
    // Neither object is held in Window or Root, so the test frees both itself.
    Tracking->Free();
    Tracked->Free();
}
