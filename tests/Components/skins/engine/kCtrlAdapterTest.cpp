// The control adapter of a skinned form: which foreign controls it takes, with which
// subclass and section, and how its items come and go.
#include "Components/skins/engine/kCtrlAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/engine/skPanelWnds.h"
#include "Components/skins/engine/skSBUtils.h"
#include "Components/skins/engine/skToolBarWnd.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/Grids.h"
#include "platform/stdctrls/ListView.h"
#include "platform/stdctrls/StatusBar.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolWin.h"
#include "platform/stdctrls/TreeView.h"
#include "tests/Components/skins/SkinTestControls.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/SkinRemoved.h"

namespace {
// A control of a foreign library: known to the adapter only by its class name.
class TForeignStandIn : public TPlainBox {
    TARN_CLASS(TForeignStandIn, TPlainBox)
public:
    using TPlainBox::TPlainBox;

    // Runs as the control hears a message, before it handles it.
    std::function<void(const TMessage&)> OnHear;

protected:
    void WndProc(TMessage& Message) override
    {
        if (OnHear)
            OnHear(Message);
        inherited::WndProc(Message);
    }
};

// A foreign control with the system's frame and both scroll bars, as an edit or a grid has.
class TFramedStandIn : public TForeignStandIn {
    TARN_CLASS(TFramedStandIn, TForeignStandIn)
public:
    using TForeignStandIn::TForeignStandIn;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        inherited::CreateParams(Params);
        Params.Style |= WS_HSCROLL | WS_VSCROLL;
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
};

// A foreign container: the panel list names its class.
class TForeignBox : public TForeignStandIn {
    TARN_CLASS(TForeignBox, TForeignStandIn)
public:
    explicit TForeignBox(TComponent* AOwner) : TForeignStandIn(AOwner) { IncludeControlStyle(csAcceptsControls); }
};

class TAdaptedForm : public TForm {
    TARN_CLASS(TAdaptedForm, TForm)
public:
    explicit TAdaptedForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TkSkinProvider>(this)) {}

    TkSkinProvider* Provider;
};

// A skinned form whose provider asks OnSkinItem about a label as the form's build ends,
// with the manager given before; the handler is the caller's.
class TBuiltAdaptedForm : public TForm {
    TARN_CLASS(TBuiltAdaptedForm, TForm)
public:
    TBuiltAdaptedForm(TComponent* AOwner, TkSkinManager* Manager, const TAddItemEvent& SkinItem)
        : TForm(AOwner), Provider(New<TkSkinProvider>(this))
    {
        SetBounds(0, 0, 300, 200);
        Provider->SkinData()->SetSkinManager(Manager);
        Provider->SkinData()->SetSkinSection("CHECKBOX");
        Provider->OnSkinItem = SkinItem;
        Place<TLabel>(this, 10, 80, 40, 20);
    }

    TkSkinProvider* Provider;
};

// A provider of the caller's own that makes its adapter its own way.
class TOwnAdapterProvider : public TkSkinProvider {
    TARN_CLASS(TOwnAdapterProvider, TkSkinProvider)
public:
    using TkSkinProvider::TkSkinProvider;
    void MakeControlAdapter() override
    {
        ++Made;
        inherited::MakeControlAdapter();
    }

    int Made = 0;
};

class TOwnAdapterForm : public TForm {
    TARN_CLASS(TOwnAdapterForm, TForm)
public:
    explicit TOwnAdapterForm(TComponent* AOwner) : TForm(AOwner), Provider(New<TOwnAdapterProvider>(this)) {}

    TOwnAdapterProvider* Provider;
};

struct TAdapterFixture : ::testing::Test {
    TAdapterFixture()
    {
        Form->Provider->SkinData()->SetSkinManager(Look.Manager);
        Form->HandleNeeded();
    }
    ~TAdapterFixture() override
    {
        Adapter.reset();
        Form->Free();
    }

    // The stand-in's class name goes into list List only, of the look's manager unless another is given.
    void NameInList(int List, const char* ClassName = "TForeignStandIn", TkSkinManager* Manager = nullptr)
    {
        if (!Manager)
            Manager = Look.Manager;
        for (int I = 0; I < 17; ++I)
            Manager->ThirdPartyNames(I)->Clear();
        Manager->ThirdPartyNames(List)->Add(ClassName);
    }
    TForeignStandIn* PlaceStandIn(TWinControl* Parent, int Tag = 0)
    {
        auto* Control = Place<TForeignStandIn>(Parent, 10, 10, 60, 24);
        Control->SetTag(Tag);
        Control->HandleNeeded();
        return Control;
    }

    skinlook::TSkinnedLook Look;
    TAdaptedForm* Form = MakeForm<TAdaptedForm>(300, 200);
    std::unique_ptr<TskCtrlAdapter, TObjectDeleter> Adapter{New<TskCtrlAdapter>(Form->Provider)};
};

// The subclass and the section each list gives; lists without a section of their own keep
// the one the control was added with.
struct TListRow {
    int List;
    const char* Subclass;
    const char* Section;
};

TEST_F(TAdapterFixture, EachListGivesItsSubclassAndSection)
{
    const TListRow Rows[] = {
        {0, "TskEditWnd", "EDIT"},          {1, "TskBtnWnd", "BUTTON"},
        {2, "TskBitBtnWnd", "BUTTON"},      {3, "TskCheckBoxWnd", "CHECKBOX"},
        {4, "TskComboBoxWnd", "EDIT"},      {5, "TskGridWnd", "EDIT"},
        {6, "TskGroupBoxWnd", "GROUPBOX"},  {7, "TskListViewWnd", "EDIT"},
        {8, "TskPanelWnd", "PANEL"},        {9, "TskTreeViewWnd", "EDIT"},
        {10, "TskWWComboBoxWnd", "EDIT"},   {11, "TskGridEhWnd", "EDIT"},
        {12, "TskDataTreeViewWnd", "EDIT"}, {13, "TskPageControlWnd", "PAGECONTROL"},
        {14, "TskTabControlWnd", "PAGECONTROL"}, {15, "TskToolBarKitWnd", "TOOLBAR"},
        {16, "TskStatusBarWnd", "STATUSBAR"},
    };
    for (const TListRow& Row : Rows) {
        SCOPED_TRACE(Row.List);
        NameInList(Row.List);
        TForeignStandIn* Control = PlaceStandIn(Form);
        TkCommonData* Told = nullptr;
        Form->Provider->OnSetSkinPropsEvent = [&](TComponent* Item, TkCommonData* Data) {
            EXPECT_EQ(Item, Control);
            Told = Data;
        };
        EXPECT_TRUE(Adapter->IsAdaptable(Control));
        Adapter->AddControlAs(Control, "EDIT");
        ASSERT_EQ(Adapter->Count(), 1);
        TskAdapterItem* Item = Adapter->GetItem(0);
        ASSERT_TRUE(Item->HookObject);
        EXPECT_EQ(Item->HookObject->ClassName(), Row.Subclass);
        EXPECT_EQ(Item->HookObject->WndHandle, Control->Handle());
        EXPECT_EQ(Item->ItemSkin->SkinSection(), Row.Section);
        EXPECT_EQ(Item->ItemSkin->ControlKind, 227);
        EXPECT_EQ(Item->WinCtrl, Control);
        EXPECT_EQ(Told, Item->ItemSkin.get());
        Adapter->Clear();
        Control->Free();
    }
}

// A control whose window stands before it is adapted, for each list whose subclass paints a
// frame and scroll bars (a combo box's subclass paints its box in the client area): right
// after adapting, the screen shows the skinned frame and bars it shows once the frame is
// taken anew, not the system's.
TEST_F(TAdapterFixture, AControlAdaptedOverItsWindowShowsItsSkinnedFrameAtOnce)
{
    Form->Show();
    BringToFront(Form->Handle());
    for (int List : {0, 5, 7, 9, 11, 12}) {
        SCOPED_TRACE(List);
        NameInList(List, "TFramedStandIn");
        auto* Control = Place<TFramedStandIn>(Form, 10, 10, 120, 90);
        HWND Wnd = Control->Handle();
        const TPixels System = ScreenPixels(Wnd, TPrintArea::Window);
        Adapter->AddControlAs(Control, "EDIT");
        ASSERT_EQ(Adapter->Count(), 1);
        const TPixels Adapted = ScreenPixels(Wnd, TPrintArea::Window);
        SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(PixelsDiffer(ScreenPixels(Wnd, TPrintArea::Window), Adapted), "");
        EXPECT_TRUE(Adapted.Bits != System.Bits) << "the skin shows";
        Adapter->Clear();
        Control->Free();
    }
}

// While the skin is not active a subclass does not answer that it is skinned, so every
// pass (each new skin announced, each refresh) adds its control again: a subclass that took
// its list's own section keeps it, the others follow the section they are added with now.
TEST_F(TAdapterFixture, ALaterPassKeepsTheSectionOfTheListsThatHaveTheirOwn)
{
    Look.Remove();
    const TListRow Rows[] = {
        {0, "TskEditWnd", "MEMO"},   {1, "TskBtnWnd", "BUTTON"},          {3, "TskCheckBoxWnd", "CHECKBOX"},
        {8, "TskPanelWnd", "PANEL"}, {15, "TskToolBarKitWnd", "TOOLBAR"},
    };
    for (const TListRow& Row : Rows) {
        SCOPED_TRACE(Row.List);
        NameInList(Row.List);
        TForeignStandIn* Control = PlaceStandIn(Form);
        Adapter->AdaptAll(nullptr);
        ASSERT_EQ(Adapter->Count(), 1);
        TskAdapterItem* Item = Adapter->GetItem(0);
        ASSERT_TRUE(Item->HookObject);
        EXPECT_EQ(Item->HookObject->ClassName(), Row.Subclass);
        Form->Provider->OnSkinItem = [](TComponent*, bool&, std::string& Section) { Section = "memo"; };
        Adapter->AdaptAll(nullptr);
        Form->Provider->OnSkinItem = nullptr;
        ASSERT_EQ(Adapter->Count(), 1);
        EXPECT_EQ(Item->ItemSkin->SkinSection(), Row.Section);
        EXPECT_EQ(Item->HookObject->SkinData->SkinSection(), Row.Section);
        Adapter->Clear();
        Control->Free();
    }
}

// A control added alone (as the provider adds one its skinned form comes to own) takes
// the section a pass over the form would give it.
TEST_F(TAdapterFixture, AControlAddedAloneTakesTheSectionOfAPass)
{
    const TListRow Rows[] = {{0, "TskEditWnd", "EDIT"}, {4, "TskComboBoxWnd", "EDIT"}, {8, "TskPanelWnd", "PANEL"}};
    for (const TListRow& Row : Rows) {
        SCOPED_TRACE(Row.List);
        NameInList(Row.List);
        TForeignStandIn* Control = PlaceStandIn(Form);
        Adapter->AddControl(Control);
        ASSERT_EQ(Adapter->Count(), 1);
        EXPECT_EQ(Adapter->GetItem(0)->HookObject->ClassName(), Row.Subclass);
        EXPECT_EQ(Adapter->GetItem(0)->ItemSkin->SkinSection(), Row.Section);
        Adapter->Clear();
        Control->Free();
    }
}

// A toolkit tool bar named in the tool-bar list: its subclass paints it through the bar's
// custom-draw events, which are the bar's own again once the item goes.
TEST_F(TAdapterFixture, AToolBarOfTheToolBarListLendsItsSubclassItsDrawingEvents)
{
    for (int I = 0; I < 17; ++I)
        Look.Manager->ThirdPartyNames(I)->Clear();
    Look.Manager->ThirdPartyNames(15)->Add("TToolBar");
    auto* Bar = Place<TToolBar>(Form, 0, 0, 200, 30);
    Bar->HandleNeeded();
    Adapter->AddControlAs(Bar, "EDIT");
    ASSERT_EQ(Adapter->Count(), 1);
    auto* Subclass = dynamic_cast<TskToolBarKitWnd*>(Adapter->GetItem(0)->HookObject.get());
    ASSERT_TRUE(Subclass);
    EXPECT_EQ(Subclass->ToolBar, Bar);
    EXPECT_EQ(Subclass->SkinData->SkinSection(), "TOOLBAR");
    EXPECT_TRUE(Bar->OnAdvancedCustomDraw);
    EXPECT_TRUE(Bar->OnAdvancedCustomDrawButton);
    Adapter->Clear();
    EXPECT_FALSE(Bar->OnAdvancedCustomDraw);
    EXPECT_FALSE(Bar->OnAdvancedCustomDrawButton);
}

TEST_F(TAdapterFixture, TakesNothingThatMustStayAsItIs)
{
    NameInList(0);
    TForeignStandIn* Sentinel = PlaceStandIn(Form, AdapterSentinelTag);
    auto* Skinned = Place<TSkinBox>(Form, 10, 40, 40, 20);
    Skinned->SkinData()->SetSkinManager(Look.Manager);
    Skinned->HandleNeeded();
    auto* Unlisted = Place<TPlainBox>(Form, 10, 70, 40, 20);
    Unlisted->HandleNeeded();
    for (TControl* Control : {static_cast<TControl*>(Sentinel), static_cast<TControl*>(Skinned),
                              static_cast<TControl*>(Unlisted)}) {
        SCOPED_TRACE(Control->ClassName());
        EXPECT_FALSE(Adapter->IsAdaptable(Control));
        Adapter->AddControlAs(Control, "EDIT");
        EXPECT_EQ(Adapter->Count(), 0);
    }
    EXPECT_EQ(GetWndSubclass(Sentinel->Handle()), nullptr);
    EXPECT_EQ(GetWndSubclass(Unlisted->Handle()), nullptr);
}

TEST_F(TAdapterFixture, OnSkinItemVetoesOrRenamesTheSection)
{
    NameInList(0);
    TForeignStandIn* Control = PlaceStandIn(Form);
    auto* Label = Place<TLabel>(Form, 10, 80, 40, 20);
    Form->Provider->OnSkinItem = [](TComponent*, bool& CanBeAdded, std::string&) { CanBeAdded = false; };
    EXPECT_FALSE(Adapter->IsAdaptable(Label));
    Adapter->AddControlAs(Control, "EDIT");
    EXPECT_EQ(Adapter->Count(), 0);

    Form->Provider->OnSkinItem = [](TComponent*, bool&, std::string& Section) { Section = "memo"; };
    EXPECT_TRUE(Adapter->IsAdaptable(Label));
    Adapter->AddControlAs(Control, "EDIT");
    ASSERT_EQ(Adapter->Count(), 1);
    EXPECT_EQ(Adapter->GetItem(0)->ItemSkin->SkinSection(), "MEMO");
}

TEST_F(TAdapterFixture, AFrameGetsAFrameAdapterAndNoItem)
{
    auto* Frame = Place<TFrame>(Form, 10, 10, 100, 80);
    Frame->HandleNeeded();
    EXPECT_TRUE(Adapter->IsAdaptable(Frame));
    Adapter->AddControlAs(Frame, "EDIT");
    EXPECT_EQ(Adapter->Count(), 0);
    ASSERT_EQ(Frame->ComponentCount(), 1);
    auto* FrameAdapter = dynamic_cast<TkFrameAdapter*>(Frame->Components(0));
    ASSERT_NE(FrameAdapter, nullptr);
    EXPECT_EQ(FrameAdapter->SkinData()->SkinSection(), "GROUPBOX");
}

TEST_F(TAdapterFixture, TheLowerListWinsForANameInTwoLists)
{
    NameInList(8);
    Look.Manager->ThirdPartyNames(1)->Add("TForeignStandIn");
    TForeignStandIn* Control = PlaceStandIn(Form);
    Adapter->AddControlAs(Control, "EDIT");
    ASSERT_EQ(Adapter->Count(), 1);
    EXPECT_EQ(Adapter->GetItem(0)->HookObject->ClassName(), "TskBtnWnd");
}

TEST_F(TAdapterFixture, AdaptAllReachesNestedControlsOnlyWithTheRule)
{
    NameInList(0);
    auto* Panel = Place<TPanel>(Form, 10, 10, 200, 150);
    Panel->HandleNeeded();
    TForeignStandIn* Outer = PlaceStandIn(Form);
    TForeignStandIn* Inner = PlaceStandIn(Panel);
    auto* Label = Place<TLabel>(Form, 10, 170, 40, 20);
    Label->SetTransparent(false);

    Look.Manager->SetSkinningRules({srStdForms, srStdDialogs});
    Adapter->AdaptAll(nullptr);
    EXPECT_EQ(Adapter->Count(), 0);
    EXPECT_FALSE(Label->Transparent());

    Look.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
    Adapter->AdaptAll(nullptr);
    ASSERT_EQ(Adapter->Count(), 2);
    EXPECT_NE(GetWndSubclass(Outer->Handle()), nullptr);
    EXPECT_NE(GetWndSubclass(Inner->Handle()), nullptr);
    EXPECT_TRUE(Label->Transparent());

    // A second pass finds every control taken already.
    Adapter->AdaptAll(nullptr);
    EXPECT_EQ(Adapter->Count(), 2);
}

TEST_F(TAdapterFixture, RemovedSubclassesArePurgedOrPutBack)
{
    NameInList(0);
    TForeignStandIn* First = PlaceStandIn(Form);
    TForeignStandIn* Second = PlaceStandIn(Form);
    Adapter->AddControlAs(First, "EDIT");
    Adapter->AddControlAs(Second, "EDIT");
    ASSERT_EQ(Adapter->Count(), 2);

    First->RecreateWnd();
    First->HandleNeeded();
    EXPECT_FALSE(Adapter->GetItem(0)->HookLive());
    Adapter->AddControlAs(First, "EDIT");
    EXPECT_EQ(Adapter->Count(), 2);
    ASSERT_TRUE(Adapter->GetItem(0)->HookLive());
    EXPECT_EQ(Adapter->GetItem(0)->HookObject->WndHandle, First->Handle());

    Second->DestroyHandle();
    Adapter->Purge();
    ASSERT_EQ(Adapter->Count(), 1);
    EXPECT_EQ(Adapter->GetItem(0)->WinCtrl, First);
}

// Items whose subclasses went one after another all go at once; the others keep their
// order.
TEST_F(TAdapterFixture, PurgeFreesEveryRemovedSubclassAtOnce)
{
    NameInList(0);
    TForeignStandIn* Controls[] = {PlaceStandIn(Form), PlaceStandIn(Form), PlaceStandIn(Form), PlaceStandIn(Form),
                                   PlaceStandIn(Form)};
    for (TForeignStandIn* Control : Controls)
        Adapter->AddControlAs(Control, "EDIT");
    ASSERT_EQ(Adapter->Count(), 5);
    for (int Gone : {0, 1, 3})
        Controls[Gone]->DestroyHandle();
    Adapter->Purge();
    ASSERT_EQ(Adapter->Count(), 2);
    EXPECT_EQ(Adapter->GetItem(0)->WinCtrl, Controls[2]);
    EXPECT_EQ(Adapter->GetItem(1)->WinCtrl, Controls[4]);
}

TEST_F(TAdapterFixture, RemoveMovesTheLastItemAndIgnoresOtherIndexes)
{
    NameInList(0);
    TForeignStandIn* Controls[] = {PlaceStandIn(Form), PlaceStandIn(Form), PlaceStandIn(Form)};
    for (TForeignStandIn* Control : Controls)
        Adapter->AddControlAs(Control, "EDIT");
    for (int Index : {-1, 3}) {
        Adapter->Remove(Index);
        EXPECT_EQ(Adapter->Count(), 3);
    }
    EXPECT_EQ(Adapter->GetItem(3), nullptr);
    EXPECT_EQ(Adapter->GetItem(-1), nullptr);
    Adapter->Remove(0);
    ASSERT_EQ(Adapter->Count(), 2);
    EXPECT_EQ(Adapter->GetItem(0)->WinCtrl, Controls[2]);
    EXPECT_EQ(Adapter->GetItem(1)->WinCtrl, Controls[1]);
    EXPECT_EQ(GetWndSubclass(Controls[0]->Handle()), nullptr);
}

TEST_F(TAdapterFixture, BroadcastReachesLiveSubclassesOnly)
{
    NameInList(0);
    TForeignStandIn* Live = PlaceStandIn(Form);
    TForeignStandIn* Gone = PlaceStandIn(Form);
    Adapter->AddControlAs(Live, "EDIT");
    Adapter->AddControlAs(Gone, "EDIT");
    Gone->RecreateWnd();
    Gone->HandleNeeded();
    Live->Messages.clear();
    Gone->Messages.clear();
    TMessage Message{WM_APP + 7, 1, 2, 0};
    Adapter->Broadcast(Message);
    EXPECT_EQ(std::count(Live->Messages.begin(), Live->Messages.end(), WM_APP + 7), 1);
    EXPECT_EQ(std::count(Gone->Messages.begin(), Gone->Messages.end(), WM_APP + 7), 0);
}

// A control that has the form's controls taken again while it hears the broadcast (as a
// skinned page control does on a refresh) purges a removed item from under it: every
// control with a live subclass still hears it once.
TEST_F(TAdapterFixture, BroadcastReachesEachLiveSubclassOnceWhileAHearerHasTheItemsPurged)
{
    NameInList(0);
    TForeignStandIn* Gone = PlaceStandIn(Form);
    TForeignStandIn* Asking = PlaceStandIn(Form);
    TForeignStandIn* Last = PlaceStandIn(Form);
    for (TForeignStandIn* Control : {Gone, Asking, Last})
        Adapter->AddControlAs(Control, "EDIT");
    Gone->DestroyHandle();
    Asking->OnHear = [this](const TMessage& Message) {
        if (Message.Msg == WM_APP + 7)
            Adapter->AdaptAll(nullptr);
    };
    Asking->Messages.clear();
    Last->Messages.clear();
    TMessage Message{WM_APP + 7, 1, 2, 0};
    Adapter->Broadcast(Message);
    EXPECT_EQ(std::count(Asking->Messages.begin(), Asking->Messages.end(), WM_APP + 7), 1);
    EXPECT_EQ(std::count(Last->Messages.begin(), Last->Messages.end(), WM_APP + 7), 1);
    EXPECT_EQ(Adapter->Count(), 2);
}
TEST_F(TAdapterFixture, TheSkinnedProviderAdaptsOnNewSkinAndDropsItsAdapterWithTheSkin)
{
    NameInList(0);
    TForeignStandIn* Control = PlaceStandIn(Form);
    const auto Manager = reinterpret_cast<intptr_t>(Look.Manager);
    // The test skin has no form section; the provider is skinned with one it has. The
    // new skin reaches the form while it is still plain, as when a skin is first loaded.
    Form->Provider->SkinData()->SetSkinSection("CHECKBOX");
    Look.Remove();
    Look.Manager->SetActive(true);
    ASSERT_TRUE(Look.Active());
    SendSkinCommandToWnd(Form->Handle(), SMC_SETNEWSKIN, Manager);
    ASSERT_NE(Form->Provider->ControlAdapter(), nullptr);
    EXPECT_EQ(Form->Provider->ControlAdapter()->Count(), 1);
    EXPECT_NE(GetWndSubclass(Control->Handle()), nullptr);

    SendSkinCommandToWnd(Form->Handle(), SMC_REMOVESKIN, Manager);
    EXPECT_EQ(Form->Provider->ControlAdapter(), nullptr);
    EXPECT_EQ(GetWndSubclass(Control->Handle()), nullptr);
}

// A container of a foreign class holding an adapted control and a skinned one, beside an
// adapted and a skinned control on the form: as the form's skin goes, every control hears
// it once (an adapted one restores its defaults once, a grid rebuilds its bars once).
TEST_F(TAdapterFixture, EveryControlHearsTheFormsSkinGoOnceAlsoInsideAnAdaptedContainer)
{
    NameInList(0);
    Look.Manager->ThirdPartyNames(8)->Add("TForeignBox");
    auto* Box = Place<TForeignBox>(Form, 10, 40, 200, 150);
    Box->HandleNeeded();
    TForeignStandIn* Outer = PlaceStandIn(Form);
    TForeignStandIn* Inner = PlaceStandIn(Box);
    auto* Skinned = Place<TSkinBox>(Box, 10, 60, 60, 24);
    auto* SkinnedOnForm = Place<TSkinBox>(Form, 220, 10, 60, 24);
    Skinned->HandleNeeded();
    SkinnedOnForm->HandleNeeded();
    Form->Provider->SkinData()->SetSkinSection("CHECKBOX");
    Look.Remove();
    Look.Manager->SetActive(true);
    ASSERT_TRUE(Look.Active());
    SendSkinCommandToWnd(Form->Handle(), SMC_SETNEWSKIN, reinterpret_cast<intptr_t>(Look.Manager));
    ASSERT_NE(Form->Provider->ControlAdapter(), nullptr);
    ASSERT_EQ(Form->Provider->ControlAdapter()->Count(), 3);
    TPlainBox* Hearers[] = {Box, Outer, Inner, Skinned, SkinnedOnForm};
    for (TPlainBox* Hearer : Hearers)
        Hearer->Commands.clear();

    Look.Remove();

    for (TPlainBox* Hearer : Hearers)
        EXPECT_EQ(Heard(Hearer, SMC_REMOVESKIN), 1)
            << Hearer->ClassName() << " at " << Hearer->Left() << ", " << Hearer->Top();
    EXPECT_EQ(Form->Provider->ControlAdapter(), nullptr);
}

// A control made inside an adapted container after the form was adapted (a panel, a group
// box, a toolkit panel under the dialog-panel subclass): the container offers it to the
// adapter as its window is made, and it shows skinned from the start.
TEST_F(TAdapterFixture, AControlMadeLaterInsideAnAdaptedContainerIsAdaptedAsItsWindowIsMade)
{
    struct TCase {
        const char* Name;
        int List;  // the container's list; -1: the dialog-panel subclass made over it by hand
    };
    const TCase Cases[] = {{"panel", 8}, {"group box", 6}, {"dialog's panel", -1}};
    // The group box's section, which the test skin lacks: a box without it stays unskinned.
    Look.SetSections("[GROUPBOX]\nPARENTCLASS=CONTROLLOOK\nCOLOR=3355443\n");
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        NameInList(0);
        if (Case.List >= 0)
            Look.Manager->ThirdPartyNames(Case.List)->Add("TForeignBox");
        auto* Box = Place<TForeignBox>(Form, 10, 40, 200, 150);
        Box->HandleNeeded();
        std::unique_ptr<TkCommonData, TObjectDeleter> Data;
        TskMainWnd* ByHand = nullptr;
        if (Case.List < 0) {
            Data.reset(New<TkCommonData>(nullptr, true));
            Data->OwnerControl = Box;
            Data->SetSkinManager(Look.Manager);
            ByHand = New<TskDlgPanelWnd>(Box->Handle(), false, "", Look.Manager, Data.get());
        }
        Form->Provider->SkinData()->SetSkinSection("CHECKBOX");
        Look.Remove();
        Look.Manager->SetActive(true);
        ASSERT_TRUE(Look.Active());
        SendSkinCommandToWnd(Form->Handle(), SMC_SETNEWSKIN, reinterpret_cast<intptr_t>(Look.Manager));
        ASSERT_NE(GetWndSubclass(Box->Handle()), nullptr) << "the container is skinned";

        TForeignStandIn* Later = PlaceStandIn(Box);
        EXPECT_NE(GetWndSubclass(Later->Handle()), nullptr) << "the control made later";
        EXPECT_NE(QuerySkinCommand(Later, SMC_ISSKINNED), 0);

        Look.Remove();
        if (ByHand)
            ByHand->Free();
        Box->Free();
    }
}

// A control made on an adapted tab control of a shown form after the form was adapted (on a
// toolkit tab control, which holds its controls itself, or on a page of a page control): it
// is adapted as its window is made, with the subclass its sibling made before got, and shows
// the look that sibling shows.
TEST_F(TAdapterFixture, AControlMadeLaterOnAnAdaptedTabControlIsAdaptedAsItsSiblingWas)
{
    // The tab control's section, which the test skin lacks: a control without it stays unskinned.
    Look.SetSections("[PAGECONTROL]\nPARENTCLASS=CONTROLLOOK\nCOLOR=3355443\n");
    for (const bool Pages : {false, true}) {
        SCOPED_TRACE(Pages ? "a page of a page control" : "a tab control");
        NameInList(0);
        TWinControl* Holder = nullptr;
        TCustomTabControl* Tabs = nullptr;
        if (Pages) {
            Look.Manager->ThirdPartyNames(13)->Add("TPageControl");
            auto* P = Place<TPageControl>(Form, 10, 10, 260, 170);
            auto* Sheet = New<TTabSheet>(Form);
            Sheet->SetCaption("One");
            Sheet->SetPageControl(P);
            Tabs = P;
            Holder = Sheet;
        } else {
            Look.Manager->ThirdPartyNames(14)->Add("TTabControl");
            auto* T = Place<TTabControl>(Form, 10, 10, 260, 170);
            T->Tabs()->Add("One");
            T->SetTabIndex(0);
            Tabs = T;
            Holder = T;
        }
        TForeignStandIn* Before = PlaceStandIn(Holder);
        Form->Show();
        Pump();
        Form->Provider->SkinData()->SetSkinSection("CHECKBOX");
        Look.Remove();
        Look.Manager->SetActive(true);
        ASSERT_TRUE(Look.Active());
        SendSkinCommandToWnd(Form->Handle(), SMC_SETNEWSKIN, reinterpret_cast<intptr_t>(Look.Manager));
        Pump();
        ASSERT_NE(GetWndSubclass(Tabs->Handle()), nullptr) << "the tab control is skinned";
        ASSERT_NE(GetWndSubclass(Before->Handle()), nullptr) << "the control made before";

        TForeignStandIn* Later = PlaceStandIn(Holder);
        Later->SetTop(Before->Top() + 40);
        ASSERT_NE(GetWndSubclass(Later->Handle()), nullptr) << "the control made later";
        EXPECT_EQ(GetWndSubclass(Later->Handle())->ClassName(), GetWndSubclass(Before->Handle())->ClassName());
        EXPECT_NE(QuerySkinCommand(Later, SMC_ISSKINNED), 0);
        Pump();
        EXPECT_TRUE(ShownImage(Later) == ShownImage(Before)) << "the control made later shows another look";

        Form->Hide();
        Look.Remove();
        Tabs->Free();
    }
}

// A provider derived by the caller is asked for the adapter whenever the skinned form
// needs one.
TEST_F(TAdapterFixture, ADerivedProviderMakesTheAdapterItsOwnWay)
{
    NameInList(0);
    auto* Own = MakeForm<TOwnAdapterForm>(300, 200);
    Own->Provider->SkinData()->SetSkinManager(Look.Manager);
    Own->Provider->SkinData()->SetSkinSection("CHECKBOX");
    Own->HandleNeeded();
    TForeignStandIn* Control = PlaceStandIn(Own);
    Look.Remove();
    Look.Manager->SetActive(true);
    ASSERT_TRUE(Look.Active());
    SendSkinCommandToWnd(Own->Handle(), SMC_SETNEWSKIN, reinterpret_cast<intptr_t>(Look.Manager));
    EXPECT_EQ(Own->Provider->Made, 1);
    ASSERT_NE(Own->Provider->ControlAdapter(), nullptr);
    EXPECT_NE(GetWndSubclass(Control->Handle()), nullptr);
    Own->Free();
}
// A caller's handler that frees the control it is asked about, during a pass over the
// form: the pass goes on with the other controls and touches nothing of the freed one.
TEST_F(TAdapterFixture, APassGoesOnPastAControlItsHandlerFrees)
{
    NameInList(0);
    enum TWhich { SkinItem, SkinProps };
    struct TCase {
        const char* Name;
        TWhich Handler;
        bool Label;
    } Cases[] = {
        {"asked whether to take it", SkinItem, false},
        {"told of its skin state", SkinProps, false},
        {"a label asked whether to take it", SkinItem, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TControl* Victim = nullptr;
        if (Case.Label)
            Victim = Place<TLabel>(Form, 10, 80, 40, 20);
        else
            Victim = PlaceStandIn(Form);
        TForeignStandIn* Last = PlaceStandIn(Form);
        Form->Provider->OnSkinItem = [&](TComponent* Item, bool&, std::string&) {
            if (Case.Handler == SkinItem && Victim && Item == Victim)
                FreeAndNil(Victim);
        };
        Form->Provider->OnSetSkinPropsEvent = [&](TComponent* Item, TkCommonData*) {
            if (Case.Handler == SkinProps && Victim && Item == Victim)
                FreeAndNil(Victim);
        };
        {
            TFreedMemoryWatch Watch;
            Adapter->AdaptAll(nullptr);
        }
        Form->Provider->OnSkinItem = nullptr;
        Form->Provider->OnSetSkinPropsEvent = nullptr;
        EXPECT_EQ(Victim, nullptr) << "the handler ran";
        EXPECT_NE(GetWndSubclass(Last->Handle()), nullptr);
        Adapter->Purge();
        ASSERT_EQ(Adapter->Count(), 1);
        EXPECT_EQ(Adapter->GetItem(0)->WinCtrl, Last);
        Adapter->Clear();
        Last->Free();
    }
}

// A caller's handler that frees the form while the skin that comes on reaches the form's
// controls: the pass ends there.
TEST_F(TAdapterFixture, APassEndsWhenAHandlerFreesTheForm)
{
    NameInList(0);
    for (bool FromProps : {false, true}) {
        SCOPED_TRACE(FromProps);
        Look.Remove();
        auto* Own = MakeForm<TAdaptedForm>(300, 200);
        Own->Provider->SkinData()->SetSkinManager(Look.Manager);
        Own->Provider->SkinData()->SetSkinSection("CHECKBOX");
        Own->HandleNeeded();
        PlaceStandIn(Own);
        PlaceStandIn(Own);
        if (FromProps)
            Own->Provider->OnSetSkinPropsEvent = [&Own](auto&&...) { FreeAndNil(Own); };
        else
            Own->Provider->OnSkinItem = [&Own](auto&&...) { FreeAndNil(Own); };
        {
            TFreedMemoryWatch Watch;
            Look.Manager->SetActive(true);
        }
        EXPECT_EQ(Own, nullptr);
        if (Own)
            Own->Free();
    }
}
// A caller's handler that frees the skin manager while the form's controls are taken,
// as its skin comes on or as the form hears a refresh: nothing of the manager is touched
// afterwards.
TEST_F(TAdapterFixture, APassEndsWhenAHandlerFreesTheManager)
{
    const struct {
        const char* Name;
        bool FromProps;
        bool Refresh;
    } Cases[] = {
        {"asked whether to take a control, the skin coming on", false, false},
        {"told of a control's skin state, the skin coming on", true, false},
        {"asked whether to take a control, on a refresh", false, true},
        {"told of a control's skin state, on a refresh", true, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto* Freed = New<TkSkinManager>(nullptr);
        Freed->SetSkinDirectory(Look.Skins.Root);
        skinlook::SetControlSections(Freed, {});
        Freed->SetSkinningRules({srStdDialogs, srThirdParty});
        NameInList(0, "TForeignStandIn", Freed);
        Freed->SetSkinName("Tarn");
        if (!Case.Refresh)
            Freed->SetActive(false);
        auto* Own = MakeForm<TAdaptedForm>(300, 200);
        Own->Provider->SkinData()->SetSkinManager(Freed);
        Own->Provider->SkinData()->SetSkinSection("CHECKBOX");
        Own->HandleNeeded();
        PlaceStandIn(Own);
        PlaceStandIn(Own);
        if (Case.FromProps)
            Own->Provider->OnSetSkinPropsEvent = FreeingHandler(Freed);
        else
            Own->Provider->OnSkinItem = FreeingHandler(Freed);
        {
            TFreedMemoryWatch Watch;
            if (Case.Refresh)
                SendSkinCommandToWnd(Own->Handle(), SMC_REFRESH, reinterpret_cast<intptr_t>(Freed));
            else
                Freed->SetActive(true);
        }
        EXPECT_EQ(Freed, nullptr);
        Own->Provider->OnSkinItem = nullptr;
        Own->Provider->OnSetSkinPropsEvent = nullptr;
        FreeObject(Freed);
        Own->Free();
    }
}

// A caller's handler that frees the form while the skinned form's provider has its
// controls taken: on a refresh, when its section turns from one the skin lacks to one it
// has, and when the form hears that a child window was made. A label is asked about on
// every pass.
TEST_F(TAdapterFixture, TheProviderStopsWhenAHandlerFreesTheFormDuringAPass)
{
    NameInList(0);
    struct TCase {
        const char* Name;
        std::function<void(TAdaptedForm*, HWND Child)> Trigger;
    } Cases[] = {
        {"refresh",
         [this](TAdaptedForm* Own, HWND) {
             SendSkinCommandToWnd(Own->Handle(), SMC_REFRESH, reinterpret_cast<intptr_t>(Look.Manager));
         }},
        {"its section named again",
         [](TAdaptedForm* Own, HWND) {
             Own->Provider->SkinData()->SetSkinSection("NOSUCHSECTION");
             Own->Provider->SkinData()->SetSkinSection("CHECKBOX");
         }},
        {"a window made",
         [](TAdaptedForm* Own, HWND Child) {
             SendMessageA(Own->Handle(), WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, 0), reinterpret_cast<LPARAM>(Child));
         }},
        {"the form shown", [](TAdaptedForm* Own, HWND) { Own->Show(); }},
        // The making of the window ends with the silent exception once its control is gone.
        {"a control's window made",
         [](TAdaptedForm* Own, HWND) {
             auto* Box = Place<TPlainBox>(Own, 100, 40, 40, 20);
             EXPECT_THROW(Box->HandleNeeded(), EAbort);
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Look.Remove();
        auto* Own = MakeForm<TAdaptedForm>(300, 200);
        Own->Provider->SkinData()->SetSkinManager(Look.Manager);
        Own->Provider->SkinData()->SetSkinSection("CHECKBOX");
        Own->HandleNeeded();
        HWND Child = Place<TPlainBox>(Own, 100, 10, 40, 20)->Handle();
        Place<TLabel>(Own, 10, 80, 40, 20);
        Look.Manager->SetActive(true);
        ASSERT_TRUE(Look.Active());
        ASSERT_NE(Own->Provider->ControlAdapter(), nullptr);
        Own->Provider->OnSkinItem = [&Own](auto&&...) { FreeAndNil(Own); };
        {
            TFreedMemoryWatch Watch;
            Case.Trigger(Own, Child);
        }
        EXPECT_EQ(Own, nullptr);
        if (Own)
            Own->Free();
    }
}

// The provider's first pass comes as its form's build ends: a handler that frees the form
// then ends the build, and the form's making, with the silent exception.
TEST_F(TAdapterFixture, AHandlerThatFreesTheFormAtTheEndOfItsBuildEndsTheMaking)
{
    NameInList(0);
    Look.Manager->SetActive(true);
    ASSERT_TRUE(Look.Active());
    int Handled = 0;
    const TAddItemEvent FreesTheForm = [&Handled](TComponent* Item, bool&, std::string&) {
        ++Handled;
        Item->Owner()->Free();
    };
    {
        TFreedMemoryWatch Watch;
        EXPECT_THROW(New<TBuiltAdaptedForm>(Application, Look.Manager, FreesTheForm), EAbort);
    }
    EXPECT_EQ(Handled, 1);
}
}  // namespace

// Hooking a control gives it a new frame, whose handling is the control's own and may have the
// form's controls taken again in a pass of their own (the control's handler asks for it): in a
// pass once it went into a container (its guard is clear for the rest of it), or as the
// control is added again after its window was made anew. That pass neither frees the item
// being hooked nor hooks the control twice.
TEST_F(TAdapterFixture, APassStartedWhileAControlIsHookedLeavesItsItemWhole)
{
    NameInList(0);
    for (const bool AddedAgain : {false, true}) {
        SCOPED_TRACE(AddedAgain ? "added again after its window was made anew" : "hooked in a pass");
        Adapter.reset(New<TskCtrlAdapter>(Form->Provider));
        auto* Panel = Place<TPanel>(Form, 10, 10, 200, 150);
        Panel->HandleNeeded();
        TForeignStandIn* Hooked = PlaceStandIn(Form);
        if (AddedAgain) {
            Adapter->AddControlAs(Hooked, "EDIT");
            Hooked->RecreateWnd();
            Hooked->HandleNeeded();
        }
        bool Asked = false;
        Hooked->OnHear = [&](const TMessage& Message) {
            if (Message.Msg != WM_NCCALCSIZE || std::exchange(Asked, true))
                return;
            Adapter->AdaptAll(nullptr);
        };
        {
            TFreedMemoryWatch Watch;
            if (AddedAgain)
                Adapter->AddControlAs(Hooked, "EDIT");
            else
                Adapter->AdaptAll(nullptr);
        }
        Hooked->OnHear = nullptr;
        EXPECT_TRUE(Asked) << "no pass was started while the control was hooked";
        ASSERT_EQ(Adapter->Count(), 1);
        EXPECT_EQ(Adapter->GetItem(0)->WinCtrl, Hooked);
        EXPECT_TRUE(Adapter->GetItem(0)->HookLive());
        EXPECT_EQ(GetWndSubclass(Hooked->Handle()), Adapter->GetItem(0)->HookObject.get());
        Adapter.reset();
        Hooked->Free();
        Panel->Free();
    }
}

namespace {
// A toolkit control of a kind the adapter skins, and the list that names its class.
struct TAdaptedKind {
    const char* Name;
    int List;
    TWinControl* (*Place)(TForm*, int);
};

template <class T>
TWinControl* PlaceKind(TForm* Form, int Left)
{
    auto* Control = Place<T>(Form, Left, 10, 120, 80);
    Control->SetAlign(alNone);
    Control->SetBounds(Left, 10, 120, 80);
    return Control;
}
}

// The form's skin goes while its adapted toolkit controls are shown: each shows, prints and
// answers as one made without a skin, its own colours kept, also once its window is made
// again; the skin given again, it shows what one adapted under the skin shows.
TEST_F(TAdapterFixture, EachAdaptedToolkitControlLooksUnskinnedWhenTheFormsSkinGoesAndSkinnedWhenItComesBack)
{
    const TAdaptedKind Kinds[] = {
        {"edit", 0, &PlaceKind<TEdit>},          {"memo", 0, &PlaceKind<TMemo>},
        {"list box", 0, &PlaceKind<TListBox>},   {"button", 1, &PlaceKind<TButton>},
        {"check box", 3, &PlaceKind<TCheckBox>}, {"combo box", 4, &PlaceKind<TComboBox>},
        {"grid", 5, &PlaceKind<TStringGrid>},    {"group box", 6, &PlaceKind<TGroupBox>},
        {"list view", 7, &PlaceKind<TListView>}, {"panel", 8, &PlaceKind<TPanel>},
        {"tree", 9, &PlaceKind<TTreeView>},      {"tabs", 14, &PlaceKind<TTabControl>},
        {"tool bar", 15, &PlaceKind<TToolBar>},  {"status bar", 16, &PlaceKind<TStatusBar>},
    };
    const auto Manager = reinterpret_cast<intptr_t>(Look.Manager);
    Form->Provider->SkinData()->SetSkinSection("CHECKBOX");
    Form->Show();
    Look.Remove();
    for (const TAdaptedKind& Kind : Kinds)
        for (const auto& [Own, Mirrored] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
            SCOPED_TRACE(std::string(Kind.Name) + (Own ? ", own colours" : ", defaults") +
                         (Mirrored ? ", right to left" : ""));
            const auto Made = [&, Own = Own, Mirrored = Mirrored](int Left) {
                TWinControl* Control = Kind.Place(Form, Left);
                if (Own) {
                    Control->SetColor(clYellow);
                    Control->Font()->SetColor(clRed);
                }
                if (Mirrored)
                    Control->SetBiDiMode(bdRightToLeft);
                Control->HandleNeeded();
                return Control;
            };
            TWinControl* Control = Made(10);
            NameInList(Kind.List, Control->ClassName().c_str());
            Look.Manager->SetActive(true);
            SendSkinCommandToWnd(Form->Handle(), SMC_SETNEWSKIN, Manager);
            ASSERT_NE(GetWndSubclass(Control->Handle()), nullptr);
            SetFocus(Form->Handle());
            ScreenPixels(Control->Handle(), TPrintArea::Window);
            Look.Remove();
            SendSkinCommandToWnd(Form->Handle(), SMC_REMOVESKIN, Manager);
            EXPECT_EQ(GetWndSubclass(Control->Handle()), nullptr);
            TWinControl* Twin = Made(150);
            Pump();
            EXPECT_EQ(DiffersFromTwin(Control, Twin), "");
            // Printed as the twin prints: the system draws a mirrored window's bars a column
            // short on the screen but not in print, skin or not.
            EXPECT_EQ(PixelsDiffer(PrintedPixels(Control->Handle(), TPrintRoute::Print),
                                   PrintedPixels(Twin->Handle(), TPrintRoute::Print)),
                      "");
            Control->RecreateWnd();
            Control->HandleNeeded();
            Pump();
            EXPECT_EQ(DiffersFromTwin(Control, Twin), "") << "its window made again without the skin";
            Twin->Free();

            // The skin given again: as a control made under it.
            TWinControl* Skinned = Made(150);
            Look.Manager->SetActive(true);
            SendSkinCommandToWnd(Form->Handle(), SMC_SETNEWSKIN, Manager);
            ASSERT_NE(GetWndSubclass(Skinned->Handle()), nullptr);
            SetFocus(Form->Handle());
            EXPECT_EQ(PixelsDiffer(ScreenPixels(Control->Handle(), TPrintArea::Window),
                                   ScreenPixels(Skinned->Handle(), TPrintArea::Window)),
                      "");
            Look.Remove();
            SendSkinCommandToWnd(Form->Handle(), SMC_REMOVESKIN, Manager);
            Skinned->Free();
            Control->Free();
        }
}
