/*
 * Tests the base data tree: the values a new tree starts with, state and update counting, option
 * setters and their side effects, class hooks for options and header, copying between trees,
 * legacy option streams, scaling, window borders, OLE drop registration, repainting and the check
 * image lists that all trees share. Trees come from the fixture helpers MakeTree, PlaceTree and
 * MakeHostForm, or straight from New when the constructor's own values matter. Small subclasses
 * override a hook (options class, header class, Invalidate) so a test can see what the tree does
 * inside. The shared image lists are global, so tests that change system colours put the old
 * colour back before they end.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ole2.h>

#include "Components/DataTreeview/DataTreeGlobals.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/Components/DataTreeview/DataTreeFixture.h"
#include "tests/Components/DataTreeview/HexBytes.h"

namespace {

// One row of the defaults table. Read returns the value widened to int64_t, so enum, bool, colour
// and bit-set results can all be compared with the one Expected.
struct TDefaultCase {
    const char* Name;
    std::function<int64_t(TBaseDataTree*)> Read;
    int64_t Expected;
};

// Parameterised fixture with no state of its own: each TDefaultCase becomes a separate test.
class TreeDefaultsTest : public testing::TestWithParam<TDefaultCase> {};

TEST_P(TreeDefaultsTest, ANewTreeStartsWithTheDefault)
{
    // Built with New alone and nothing else, so every value read is the one the constructor
    // leaves.
    TTreePtr Tree(New<TTestTree>(nullptr));
    EXPECT_EQ(GetParam().Read(Tree.get()), GetParam().Expected);
}

// The last argument names each generated test after its case, for example
// Settings/TreeDefaultsTest.ANewTreeStartsWithTheDefault/Width. Option sets are compared as raw
// Bits(), so adding or removing any default flag changes the expected number for that set.
INSTANTIATE_TEST_SUITE_P(
    Settings, TreeDefaultsTest,
    testing::Values(
        TDefaultCase{"NodeDataSize", [](TBaseDataTree* T) { return T->NodeDataSize(); }, -1},
        TDefaultCase{"Width", [](TBaseDataTree* T) { return T->Width(); }, 200},
        TDefaultCase{"Height", [](TBaseDataTree* T) { return T->Height(); }, 100},
        TDefaultCase{"TabStop", [](TBaseDataTree* T) { return T->TabStop(); }, 1},
        TDefaultCase{"DefaultNodeHeight", [](TBaseDataTree* T) { return T->DefaultNodeHeight(); }, 18},
        TDefaultCase{"Indent", [](TBaseDataTree* T) { return T->Indent(); }, 18},
        TDefaultCase{"Margin", [](TBaseDataTree* T) { return T->Margin(); }, 4},
        TDefaultCase{"TextMargin", [](TBaseDataTree* T) { return T->TextMargin(); }, 4},
        TDefaultCase{"FocusedColumn", [](TBaseDataTree* T) { return T->FocusedColumn(); }, NoColumn},
        TDefaultCase{"ChangeDelay", [](TBaseDataTree* T) { return T->ChangeDelay(); }, 0},
        TDefaultCase{"AnimationDuration", [](TBaseDataTree* T) { return T->AnimationDuration(); }, 200},
        TDefaultCase{"AutoExpandDelay", [](TBaseDataTree* T) { return T->AutoExpandDelay(); }, 1000},
        TDefaultCase{"AutoScrollInterval", [](TBaseDataTree* T) { return T->AutoScrollInterval(); }, 1},
        TDefaultCase{"DragHeight", [](TBaseDataTree* T) { return T->DragHeight(); }, 350},
        TDefaultCase{"DragWidth", [](TBaseDataTree* T) { return T->DragWidth(); }, 200},
        TDefaultCase{"SelectionBlendFactor", [](TBaseDataTree* T) { return T->SelectionBlendFactor(); }, 128},
        TDefaultCase{"DrawSelectionMode", [](TBaseDataTree* T) { return T->DrawSelectionMode(); }, smDottedRectangle},
        TDefaultCase{"BorderStyle", [](TBaseDataTree* T) { return T->BorderStyle(); }, bsSingle},
        TDefaultCase{"CheckImageKind", [](TBaseDataTree* T) { return T->CheckImageKind(); }, ckLightCheck},
        TDefaultCase{"DefaultPasteMode", [](TBaseDataTree* T) { return T->DefaultPasteMode(); }, amAddChildLast},
        TDefaultCase{"NodeAlignment", [](TBaseDataTree* T) { return T->NodeAlignment(); }, naProportional},
        TDefaultCase{"LineStyle", [](TBaseDataTree* T) { return T->LineStyle(); }, lsDotted},
        TDefaultCase{"IncrementalSearch", [](TBaseDataTree* T) { return T->IncrementalSearch(); }, isNone},
        TDefaultCase{"PaintOptions", [](TBaseDataTree* T) { return T->TreeOptions()->PaintOptions().Bits(); }, 0x1B60},
        TDefaultCase{"AutoOptions", [](TBaseDataTree* T) { return T->TreeOptions()->AutoOptions().Bits(); }, 0x149},
        TDefaultCase{"MiscOptions", [](TBaseDataTree* T) { return T->TreeOptions()->MiscOptions().Bits(); }, 0x1A9},
        TDefaultCase{"AnimationOptions", [](TBaseDataTree* T) { return T->TreeOptions()->AnimationOptions().Bits(); },
                     0},
        TDefaultCase{"SelectionOptions", [](TBaseDataTree* T) { return T->TreeOptions()->SelectionOptions().Bits(); },
                     0},
        TDefaultCase{"TreeLineColor", [](TBaseDataTree* T) { return T->Colors()->TreeLineColor(); }, clBtnShadow},
        TDefaultCase{"HotColor", [](TBaseDataTree* T) { return T->Colors()->HotColor(); }, clWindowText},
        TDefaultCase{"BorderColor", [](TBaseDataTree* T) { return T->Colors()->BorderColor(); }, clBtnFace},
        TDefaultCase{"DropMarkColor", [](TBaseDataTree* T) { return T->Colors()->DropMarkColor(); }, clHighlight},
        TDefaultCase{"HeaderHotColor", [](TBaseDataTree* T) { return T->Colors()->HeaderHotColor(); }, clBtnShadow},
        TDefaultCase{"ScrollBars", [](TBaseDataTree* T) { return T->ScrollBarOptions()->ScrollBars(); }, ssBoth},
        TDefaultCase{"VerticalIncrement", [](TBaseDataTree* T) { return T->ScrollBarOptions()->VerticalIncrement(); },
                     20},
        TDefaultCase{"TotalCount", [](TBaseDataTree* T) { return T->TotalCount(); }, 0},
        TDefaultCase{"RootHeight", [](TBaseDataTree* T) { return T->RootNode()->TotalHeight; }, 18}),
    [](const testing::TestParamInfo<TDefaultCase>& Info) { return std::string(Info.param.Name); });

TEST(DataTreeCore, AStateInBothSetsEndsCleared)
{
    // Counts OnStateChange calls, so the test can tell a call that changes the state from one that
    // changes nothing.
    int Reports = 0;
    TTreePtr Tree = MakeTree();
    Tree->OnStateChange = [&](TBaseDataTree*, TDataTreeStates, TDataTreeStates) { ++Reports; };
    // The same state in both the enter set and the leave set: it ends cleared, and the handler
    // still hears of the call once.
    Tree->DoStateChange({tsUpdating}, {tsUpdating});
    EXPECT_FALSE(Tree->HasState(tsUpdating));
    EXPECT_EQ(Reports, 1);
    Reports = 0;
    // Leaving a state the tree does not hold changes nothing, and the handler is not called.
    Tree->DoStateChange({}, {tsUpdating});
    EXPECT_EQ(Reports, 0);
    // The one-argument form only enters. Entering tsHint and then entering and leaving it in one
    // call gives two reports and ends with the state cleared.
    Tree->DoStateChange({tsHint});
    Tree->DoStateChange({tsHint}, {tsHint});
    EXPECT_EQ(Reports, 2);
    EXPECT_FALSE(Tree->HasState(tsHint));
}

TEST(DataTreeCore, AnUnmatchedEndUpdateKeepsTheCountAtZero)
{
    TTreePtr Tree = MakeTree();
    // An EndUpdate with no BeginUpdate before it must not push the count below zero. Otherwise the
    // Begin/End pair that follows would not set and then clear tsUpdating.
    Tree->EndUpdate();
    EXPECT_EQ(Tree->UpdateCount(), 0);
    Tree->BeginUpdate();
    EXPECT_TRUE(Tree->HasState(tsUpdating));
    Tree->EndUpdate();
    EXPECT_FALSE(Tree->HasState(tsUpdating));
}

TEST(DataTreeCore, AnimationDurationSwitchesToggleAnimation)
{
    TTreePtr Tree = MakeTree();
    // Any duration above zero turns toAnimatedToggle on, and zero turns it off. The duration
    // setter changes the animation options as well.
    Tree->SetAnimationDuration(150);
    EXPECT_TRUE(Tree->TreeOptions()->AnimationOptions().Contains(toAnimatedToggle));
    Tree->SetAnimationDuration(0);
    EXPECT_FALSE(Tree->TreeOptions()->AnimationOptions().Contains(toAnimatedToggle));
}

TEST(DataTreeCore, ChangingSelectionOptionsResetsTheSelection)
{
    TTreePtr Tree = MakeTree();
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect});
    // Root-level nodes. Two of them are selected so the selection count can be checked after each
    // options change.
    std::vector<PDataNode> Nodes = AddChildren(Tree.get(), nullptr, 3, 1);
    Tree->SetSelected(Nodes[0], true);
    Tree->SetSelected(Nodes[2], true);
    // Adding a flag that limits nothing leaves the selection alone, so the count stays 2.
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect, toCenterScrollIntoView});
    EXPECT_EQ(Tree->SelectedCount(), 2u);
    // Adding a selection constraint clears the whole selection. It does so even though both
    // selected nodes are root siblings and would meet the constraint.
    Tree->TreeOptions()->SetSelectionOptions({toMultiSelect, toSiblingSelectConstraint});
    EXPECT_EQ(Tree->SelectedCount(), 0u);
}

TEST(DataTreeCore, WithoutExtendedFocusTheFocusedColumnIsTheMainColumn)
{
    TTreePtr Tree = MakeTree();
    for (int I = 0; I < 3; ++I)
        Tree->Header()->Columns()->Add();
    // toExtendedFocus lets column 2 take focus even though it is not the main column.
    Tree->TreeOptions()->SetSelectionOptions({toExtendedFocus});
    Tree->SetFocusedColumn(2);
    Tree->Header()->SetMainColumn(1);
    // Turning extended focus off moves the focus to the current main column, 1 here, not to column
    // 0 and not to the column focused before.
    Tree->TreeOptions()->SetSelectionOptions({});
    EXPECT_EQ(Tree->FocusedColumn(), 1);
}

// A test tree whose options-class hook makes a TStringTreeOptions, so tests can reach
// StringOptions through As<TStringTreeOptions>.
class TStringOptionsTree : public TTestTree {
    TARN_CLASS(TStringOptionsTree, TTestTree)
public:
    using TTestTree::TTestTree;

protected:
    // The hook returns a factory function, not an object, and the tree calls it to build its
    // options.
    TDTOptionsClass GetOptionsClass() override { return &MakeDataTreeOptions<TStringTreeOptions>; }
};

TEST(DataTreeCore, AssigningOptionsGoesThroughTheSetters)
{
    std::unique_ptr<TStringOptionsTree, TTreeFree> Source(New<TStringOptionsTree>(nullptr));
    std::unique_ptr<TStringOptionsTree, TTreeFree> Dest(New<TStringOptionsTree>(nullptr));
    // Room for a pointer per node. Dest then gets a selected node, so the selection reset caused
    // by the options copy below can be seen.
    Dest->SetNodeDataSize(sizeof(void*));
    Dest->TreeOptions()->SetSelectionOptions({toMultiSelect});
    Dest->SetSelected(Dest->AddChild(nullptr), true);
    auto* SourceOptions = As<TStringTreeOptions>(Source->TreeOptions());
    SourceOptions->SetStringOptions({toShowStaticText});
    SourceOptions->SetSelectionOptions({toLevelSelectConstraint});
    SourceOptions->SetMiscOptions({toCheckSupport});
    // The values are copied through the setters. That is why Dest's selection is cleared: the
    // selection options changed, as ChangingSelectionOptionsResetsTheSelection shows.
    Dest->SetTreeOptions(SourceOptions);
    auto* DestOptions = As<TStringTreeOptions>(Dest->TreeOptions());
    EXPECT_EQ(DestOptions->StringOptions(), TDTStringOptions{toShowStaticText});
    EXPECT_EQ(DestOptions->MiscOptions(), TDTMiscOptions{toCheckSupport});
    EXPECT_EQ(Dest->SelectedCount(), 0u);
    // Source keeps its own options object, which still names Source as its owner. Only the values
    // moved to Dest.
    EXPECT_EQ(As<TStringTreeOptions>(Source->TreeOptions())->Owner(), Source.get());
}

// A descendant that sets itself up in its constructor, before its own option class is in place.
class TSelfBuildingTree : public TStringOptionsTree {
    TARN_CLASS(TSelfBuildingTree, TStringOptionsTree)
public:
    // Each setting made here is checked by the test below. So if the tree rebuilds its options or
    // header after this constructor, it must keep the selection options, header height and node
    // added here.
    explicit TSelfBuildingTree(TComponent* AOwner) : TStringOptionsTree(AOwner)
    {
        SetNodeDataSize(sizeof(void*));
        TreeOptions()->SetSelectionOptions({toMultiSelect});
        Header()->SetHeight(30);
        AddChild(nullptr, IdData(1));
    }
};

TEST(DataTreeCore, SettingsMadeInAConstructorSurviveTheClassHooks)
{
    std::unique_ptr<TSelfBuildingTree, TTreeFree> Tree(New<TSelfBuildingTree>(nullptr));
    // The options object is the string kind given by the class hook, and it still carries
    // toMultiSelect, which was set before the hook's class was in place.
    EXPECT_TRUE(Is<TStringTreeOptions>(Tree->TreeOptions()));
    EXPECT_EQ(Tree->TreeOptions()->SelectionOptions(), TDTSelectionOptions{toMultiSelect});
    EXPECT_EQ(Tree->Header()->Height(), 30);
    EXPECT_EQ(Tree->TotalCount(), 1u);
}

TEST(DataTreeCore, ScrollIncrementsStayInRange)
{
    TTreePtr Tree = MakeTree();
    TScrollBarOptions* Options = Tree->ScrollBarOptions();
    // 0 is raised to the lower limit 1, and 20000 is cut to the upper limit 10000. Assign then
    // copies the limited values.
    Options->SetHorizontalIncrement(0);
    Options->SetVerticalIncrement(20000);
    EXPECT_EQ(Options->HorizontalIncrement(), 1);
    EXPECT_EQ(Options->VerticalIncrement(), 10000);
    TTreePtr Other = MakeTree();
    Other->ScrollBarOptions()->Assign(Options);
    EXPECT_EQ(Other->ScrollBarOptions()->HorizontalIncrement(), 1);
    EXPECT_EQ(Other->ScrollBarOptions()->VerticalIncrement(), 10000);
}

TEST(DataTreeCore, RemovingTheCustomCheckImagesFallsBackToLightChecks)
{
    TTreePtr Tree = MakeTree();
    // No owner, so this test must free the list itself, which it does below.
    auto* Custom = New<TImageList>(nullptr);
    Tree->SetCustomCheckImages(Custom);
    Tree->SetCheckImageKind(ckCustom);
    // With ckCustom, CheckImages returns the custom list that was set.
    EXPECT_EQ(Tree->CheckImages(), Custom);
    // Freeing the list clears the tree's reference to it and switches the kind back to
    // ckLightCheck. From then on CheckImages returns the shared light-check list.
    Custom->Free();
    EXPECT_EQ(Tree->CustomCheckImages(), nullptr);
    EXPECT_EQ(Tree->CheckImageKind(), ckLightCheck);
    EXPECT_EQ(Tree->CheckImages(), dtv::CheckImageList(ckLightCheck));
}

TEST(DataTreeCore, NodesCountedWhileLoadingAreMadeByLoaded)
{
    TTreePtr Tree = MakeTree();
    // While loading, setters store values but defer their effects until Loaded.
    Tree->BeginLoading();
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly});
    // While loading, this only records the count: no node exists yet, so GetFirstNoInit returns
    // null.
    Tree->SetRootNodeCount(5);
    EXPECT_EQ(Tree->GetFirstNoInit(), nullptr);
    // Loaded makes the five root nodes and keeps the read-only flag set during loading.
    Tree->Loaded();
    EXPECT_EQ(Tree->TotalCount(), 5u);
    EXPECT_TRUE(Tree->TreeOptions()->MiscOptions().Contains(toReadOnly));
    EXPECT_TRUE(TreeIsConsistent(Tree.get()));
}

// A string tree that counts the times it is told to repaint.
class TWatchedTree : public TStringOptionsTree {
    TARN_CLASS(TWatchedTree, TStringOptionsTree)
public:
    using TStringOptionsTree::TStringOptionsTree;
    // Counts every call and then passes it on, so the window is still invalidated as usual.
    void Invalidate() override
    {
        ++Invalidations;
        inherited::Invalidate();
    }
    // Shortcut to the string options, whose class comes from the TStringOptionsTree hook.
    TStringTreeOptions* Options() { return As<TStringTreeOptions>(TreeOptions()); }
    // Reset by each test before the change it wants to watch.
    int Invalidations = 0;
};

// One setting change. Repaints says whether that change must lead to a repaint.
struct TRepaintCase {
    const char* What;
    std::function<void(TWatchedTree*)> Change;
    bool Repaints;
};

TEST(DataTreeSettings, OnlyAChangeThatShowsRepaintsTheTree)
{
    TFormPtr Form = MakeHostForm();
    auto* Tree = New<TWatchedTree>(Form.get());
    // The tree needs a shown window with a handle, or GetUpdateRect could not report a pending
    // repaint.
    Tree->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    Tree->SetParent(Form.get());
    Form->Show();
    Application->ProcessMessages();
    // The cases run in this order on the same tree. "theme awareness on" undoes "theme awareness
    // off", and each later case starts from the options the cases before it left. Changes that
    // only affect behaviour (animation, auto expanding, read only, saving captions) must not
    // repaint, and neither must setting a value equal to the current one.
    const std::vector<TRepaintCase> Cases{
        {"an equal paint option set",
         [](TWatchedTree* T) { T->Options()->SetPaintOptions(T->Options()->PaintOptions()); }, false},
        {"hot tracking",
         [](TWatchedTree* T) {
             T->Options()->SetPaintOptions(T->Options()->PaintOptions() + TDTPaintOptions{toHotTrack});
         },
         true},
        {"theme awareness off",
         [](TWatchedTree* T) {
             T->Options()->SetPaintOptions(T->Options()->PaintOptions() - TDTPaintOptions{toThemeAware});
         },
         true},
        {"theme awareness on",
         [](TWatchedTree* T) {
             T->Options()->SetPaintOptions(T->Options()->PaintOptions() + TDTPaintOptions{toThemeAware});
         },
         true},
        {"animation", [](TWatchedTree* T) { T->Options()->SetAnimationOptions({toAnimatedToggle}); }, false},
        {"an equal auto option set", [](TWatchedTree* T) { T->Options()->SetAutoOptions(T->Options()->AutoOptions()); },
         false},
        {"auto expanding",
         [](TWatchedTree* T) {
             T->Options()->SetAutoOptions(T->Options()->AutoOptions() + TDTAutoOptions{toAutoExpand});
         },
         false},
        {"column spanning",
         [](TWatchedTree* T) {
             T->Options()->SetAutoOptions(T->Options()->AutoOptions() + TDTAutoOptions{toAutoSpanColumns});
         },
         true},
        {"read only",
         [](TWatchedTree* T) {
             T->Options()->SetMiscOptions(T->Options()->MiscOptions() + TDTMiscOptions{toReadOnly});
         },
         false},
        {"check support",
         [](TWatchedTree* T) {
             T->Options()->SetMiscOptions(T->Options()->MiscOptions() + TDTMiscOptions{toCheckSupport});
         },
         true},
        {"saving captions",
         [](TWatchedTree* T) {
             T->Options()->SetStringOptions(T->Options()->StringOptions() - TDTStringOptions{toSaveCaptions});
         },
         false},
        {"static text",
         [](TWatchedTree* T) {
             T->Options()->SetStringOptions(T->Options()->StringOptions() + TDTStringOptions{toShowStaticText});
         },
         true},
        {"an equal colour", [](TWatchedTree* T) { T->Colors()->SetHotColor(T->Colors()->HotColor()); }, false},
        {"the hot colour", [](TWatchedTree* T) { T->Colors()->SetHotColor(clRed); }, true},
        {"the tree line colour", [](TWatchedTree* T) { T->Colors()->SetTreeLineColor(clRed); }, true},
        {"the border colour", [](TWatchedTree* T) { T->Colors()->SetBorderColor(clRed); }, true},
    };
    for (const TRepaintCase& Case : Cases) {
        // UpdateWindow paints whatever the last case left pending, and ValidateRect drops any
        // invalid region that remains. So only this case's change can leave the window dirty.
        UpdateWindow(Tree->Handle());
        ValidateRect(Tree->Handle(), nullptr);
        Tree->Invalidations = 0;
        Case.Change(Tree);
        // A repaint counts if it went through Invalidate or left an update region on the window by
        // any other route.
        const bool Repainted = Tree->Invalidations > 0 || GetUpdateRect(Tree->Handle(), nullptr, FALSE);
        EXPECT_EQ(Repainted, Case.Repaints) << Case.What;
    }
}

TEST(DataTreeSettings, AssignedColoursRepaintTheTreeUnlessItIsUpdating)
{
    std::unique_ptr<TWatchedTree, TTreeFree> Source(New<TWatchedTree>(nullptr));
    std::unique_ptr<TWatchedTree, TTreeFree> Tree(New<TWatchedTree>(nullptr));
    Source->Colors()->SetGridLineColor(clRed);
    // While the tree is updating, Assign still copies the colour but must not invalidate.
    Tree->BeginUpdate();
    Tree->Colors()->Assign(Source->Colors());
    EXPECT_EQ(Tree->Colors()->GridLineColor(), clRed);
    EXPECT_EQ(Tree->Invalidations, 0);
    Tree->EndUpdate();
    Source->Colors()->SetGridLineColor(clBlue);
    // Reset after EndUpdate, so any repaint that EndUpdate itself causes is not counted.
    Tree->Invalidations = 0;
    Tree->Colors()->Assign(Source->Colors());
    EXPECT_EQ(Tree->Colors()->GridLineColor(), clBlue);
    // One Assign gives exactly one invalidation, not one per colour copied.
    EXPECT_EQ(Tree->Invalidations, 1);
}

// True when Window takes OLE drops; leaves the registration as it was.
bool IsDropTarget(HWND Window, IDropTarget* Probe)
{
    // Registration succeeds only on a window with no drop target. A success is undone at once, so
    // the probe leaves nothing behind. Any other failure, such as a bad window, also returns
    // false.
    const HRESULT Result = RegisterDragDrop(Window, Probe);
    if (SUCCEEDED(Result))
        RevokeDragDrop(Window);
    return Result == DRAGDROP_E_ALREADYREGISTERED;
}

TEST(DataTreeSettings, TheTreeTakesOleDropsExactlyWhileTheOptionIsSet)
{
    // RegisterDragDrop needs OLE. The inner block destroys the form and trees before
    // OleUninitialize runs.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        TFormPtr Form = MakeHostForm();
        // A second tree only supplies an IDropTarget to probe with. The probe never receives a
        // drop, so any implementation will do.
        TTreePtr Other = MakeTree();
        IDropTarget* Probe = nullptr;
        ASSERT_TRUE(
            SUCCEEDED(Other->GetDragManager()->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&Probe))));
        TTestTree* Tree = PlaceTree(Form.get());
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        // The option is on by default and is set before PlaceTree makes the window, so the new
        // window must be registered.
        EXPECT_TRUE(IsDropTarget(Tree->Handle(), Probe)) << "set before the window was made";
        Options->SetMiscOptions(Options->MiscOptions() - TDTMiscOptions{toAcceptOLEDrop});
        EXPECT_FALSE(IsDropTarget(Tree->Handle(), Probe)) << "cleared";
        Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toAcceptOLEDrop});
        EXPECT_TRUE(IsDropTarget(Tree->Handle(), Probe)) << "set again";
        Tree->BeginLoading();
        Options->SetMiscOptions(Options->MiscOptions() - TDTMiscOptions{toAcceptOLEDrop});
        // While loading, clearing the option does not revoke the registration. Loaded applies it
        // below.
        EXPECT_TRUE(IsDropTarget(Tree->Handle(), Probe)) << "cleared while loading";
        Tree->Loaded();
        EXPECT_FALSE(IsDropTarget(Tree->Handle(), Probe)) << "cleared while loading, loaded";
        Tree->BeginLoading();
        Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toAcceptOLEDrop});
        Tree->Loaded();
        EXPECT_TRUE(IsDropTarget(Tree->Handle(), Probe)) << "set while loading, loaded";
        // Releases the reference that QueryInterface added.
        Probe->Release();
    }
    OleUninitialize();
}

TEST(DataTreeSettings, ThemeAwarenessChangedWhileLoadingTakesEffectOnceLoaded)
{
    // tsUseThemes can only be set when theme services are on, so without them the test cannot tell
    // the cases apart.
    if (!dtv::ThemeServicesEnabled())
        GTEST_SKIP() << "no active theme";
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    ASSERT_TRUE(Tree->HasState(tsUseThemes)) << "theme aware by default";
    struct {
        const char* Name;
        bool Aware;
    } Cases[] = {{"cleared while loading", false}, {"set again while loading", true}};
    for (const auto& Case : Cases) {
        Tree->BeginLoading();
        const TDTPaintOptions Aware{toThemeAware};
        Options->SetPaintOptions(Case.Aware ? Options->PaintOptions() + Aware : Options->PaintOptions() - Aware);
        // Before Loaded, the state still shows the old awareness, the opposite of the value just
        // set.
        EXPECT_NE(Tree->HasState(tsUseThemes), Case.Aware) << Case.Name << ": not yet";
        Tree->Loaded();
        EXPECT_EQ(Tree->HasState(tsUseThemes), Case.Aware) << Case.Name << ", loaded";
    }
}

// A header class that adds nothing. It exists only so its type can be told apart from TDTHeader.
class THeaderOfMyOwn : public TDTHeader {
    TARN_CLASS(THeaderOfMyOwn, TDTHeader)
public:
    using TDTHeader::TDTHeader;
};

class TTreeWithOwnHeader : public TTestTree {
    TARN_CLASS(TTreeWithOwnHeader, TTestTree)
public:
    using TTestTree::TTestTree;
    // The tree calls this hook when it makes its header, and the factory builds THeaderOfMyOwn.
    TDTHeaderClass GetHeaderClass() override { return &MakeDTHeader<THeaderOfMyOwn>; }
};

TEST(DataTreeCore, TheHeaderClassHookMakesTheHeader)
{
    std::unique_ptr<TTreeWithOwnHeader, TTreeFree> Tree(New<TTreeWithOwnHeader>(nullptr));
    EXPECT_TRUE(Is<THeaderOfMyOwn>(Tree->Header()));
    // The header made through the hook points back at the tree that made it.
    EXPECT_EQ(Tree->Header()->Tree(), Tree.get());
}

TEST(DataTreeCore, ReplaceHeaderKeepsTheSettings)
{
    TTreePtr Tree = MakeTree();
    Tree->Header()->SetHeight(25);
    Tree->Header()->Columns()->Add();
    // Made with the tree as owner. ReplaceHeader must copy the old header's height and columns
    // into it.
    auto* Replacement = New<THeaderOfMyOwn>(Tree.get());
    Tree->ReplaceHeader(Replacement);
    EXPECT_EQ(Tree->Header(), Replacement);
    EXPECT_EQ(Tree->Header()->Height(), 25);
    EXPECT_EQ(Tree->Header()->Columns()->Count(), 1);
}

TEST(DataTreeCore, AssignCopiesSettingsButNoNodes)
{
    TTreePtr Source = MakeTree();
    // Each setting differs from the default, so a copied value can be told apart from one Dest
    // already had.
    Source->SetIndent(25);
    Source->SetDefaultNodeHeight(22);
    Source->SetChangeDelay(70);
    Source->Colors()->SetGridLineColor(clRed);
    Source->SetImeMode(imHira);
    Source->SetImeName("Test IME");
    AddChildren(Source.get(), nullptr, 3, 1);
    TTreePtr Dest(New<TTestTree>(nullptr));
    // Dest starts with a different node data size and five root nodes of its own. After Assign,
    // both follow Source: the size is pointer-sized and the node count is 3.
    Dest->SetNodeDataSize(4);
    Dest->SetRootNodeCount(5);
    Dest->Assign(Source.get());
    EXPECT_EQ(Dest->Indent(), 25u);
    EXPECT_EQ(Dest->DefaultNodeHeight(), 22u);
    EXPECT_EQ(Dest->ChangeDelay(), 70u);
    EXPECT_EQ(Dest->Colors()->GridLineColor(), clRed);
    EXPECT_EQ(Dest->ImeMode(), imHira);
    EXPECT_EQ(Dest->ImeName(), "Test IME");
    EXPECT_EQ(Dest->NodeDataSize(), static_cast<int>(sizeof(void*)));
    EXPECT_EQ(Dest->TotalCount(), 3u);
    // The copied nodes do not carry nsInitialUserData.
    EXPECT_FALSE(Dest->GetFirstNoInit()->States.Contains(nsInitialUserData));
    EXPECT_TRUE(TreeIsConsistent(Dest.get()));
}

TEST(DataTreeCore, TheLegacyOptionsSetGivesTheOptionsOfTheSameNames)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Stored;
        TDTPaintOptions Paint;
        TDTAnimationOptions Animation;
        TDTAutoOptions Auto;
        TDTSelectionOptions Selection;
        TDTMiscOptions Misc;
    };
    // FormSetBytes builds a stored set value from option names. A name with no option of the same
    // name (voFlatButtons) is skipped. Each expected set holds only the named flags, so reading a
    // set replaces all five option sets rather than adding to the defaults. The empty set leaves
    // all five empty.
    const TCase Cases[] = {
        {"multi-select and root",
         FormSetBytes({"voMultiSelect", "voShowRoot"}),
         {toShowRoot},
         {},
         {},
         {toMultiSelect},
         {}},
        {"one of each set",
         FormSetBytes({"voAnimatedToggle", "voAutoSpanColumns", "voHotTrack", "voFullRowSelect", "voEditable"}),
         {toHotTrack},
         {toAnimatedToggle},
         {toAutoSpanColumns},
         {toFullRowSelect},
         {toEditable}},
        {"a name of no option", FormSetBytes({"voShowButtons", "voFlatButtons"}), {toShowButtons}, {}, {}, {}, {}},
        {"empty set", FormSetBytes({}), {}, {}, {}, {}, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTreePtr Tree = MakeTree();
        TMemoryStream Stream;
        // The stream is rewound, so ReadLegacyOptions starts at the value's first byte. After
        // reading it must stand at the end, with the whole value consumed.
        Stream.WriteBuffer(C.Stored.data(), static_cast<int32_t>(C.Stored.size()));
        Stream.SetPosition(0);
        Tree->ReadLegacyOptions(&Stream);
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        EXPECT_EQ(Options->PaintOptions(), C.Paint);
        EXPECT_EQ(Options->AnimationOptions(), C.Animation);
        EXPECT_EQ(Options->AutoOptions(), C.Auto);
        EXPECT_EQ(Options->SelectionOptions(), C.Selection);
        EXPECT_EQ(Options->MiscOptions(), C.Misc);
        EXPECT_EQ(Stream.Position(), Stream.Size());
    }
}

TEST(DataTreeCore, ALegacyOptionsValueThatIsNoSetChangesNothing)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Stored;
        bool Raises;
    };
    // A value of another kind that reads completely is skipped without error. A set cut short, or
    // an unknown kind, raises EReadError. In every case the option defaults stay as they were.
    const TCase Cases[] = {
        {"an integer", BytesFromHex("04 01020304"), false},
        {"a string", BytesFromHex("06 03 616263"), false},
        {"a set cut off", BytesFromHex("0B 0D 76 6F"), true},
        {"an unknown kind", BytesFromHex("7F"), true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTreePtr Tree = MakeTree();
        TMemoryStream Stream;
        Stream.WriteBuffer(C.Stored.data(), static_cast<int32_t>(C.Stored.size()));
        Stream.SetPosition(0);
        if (C.Raises) {
            EXPECT_THROW(Tree->ReadLegacyOptions(&Stream), EReadError);
        } else {
            Tree->ReadLegacyOptions(&Stream);
            EXPECT_EQ(Stream.Position(), Stream.Size());
        }
        EXPECT_EQ(Tree->TreeOptions()->PaintOptions(), DefaultPaintOptions);
        EXPECT_EQ(Tree->TreeOptions()->MiscOptions(), DefaultMiscOptions);
        EXPECT_EQ(Tree->TreeOptions()->AutoOptions(), DefaultAutoOptions);
    }
}

TEST(DataTreeCore, ScalingChangesTheDefaultNodeHeightOnlyWithAutoChangeScale)
{
    struct TCase {
        const char* Name;
        bool AutoChangeScale;
        int M;
        int D;
        uint32_t Expected;
    };
    // DefaultNodeHeight starts at 18 and becomes 18*M/D, rounded, but only with toAutoChangeScale:
    // 18*3/2 = 27, and 18*3/4 = 13.5 rounds to 14. With the option off, or with M equal to D, it
    // stays 18.
    const TCase Cases[] = {
        {"scaled up", true, 3, 2, 27},
        {"scaled down, rounded", true, 3, 4, 14},
        {"same factor", true, 4, 4, 18},
        {"without the option", false, 3, 2, 18},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTreePtr Tree = MakeTree();
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        if (C.AutoChangeScale)
            Options->SetAutoOptions(Options->AutoOptions() + TDTAutoOptions{toAutoChangeScale});
        Tree->ScaleBy(C.M, C.D);
        EXPECT_EQ(Tree->DefaultNodeHeight(), C.Expected);
    }
}

TEST(DataTreeCore, TheBorderStyleAndCtl3DChooseTheWindowBorder)
{
    struct TCase {
        const char* Name;
        TBorderStyle Border;
        bool Ctl3D;
        bool ClientEdge;
        bool PlainBorder;
    };
    // bsSingle gives a client edge when Ctl3D is on and a plain WS_BORDER when it is off. bsNone
    // gives neither.
    const TCase Cases[] = {
        {"single, 3-D", bsSingle, true, true, false},
        {"single, flat", bsSingle, false, false, true},
        {"none", bsNone, true, false, false},
    };
    TFormPtr Form = MakeHostForm();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case gets a new tree, freed at the end of the loop, so no case sees a window built
        // with an earlier case's style.
        TTestTree* Tree = PlaceTree(Form.get());
        Tree->SetCtl3D(C.Ctl3D);
        Tree->SetBorderStyle(C.Border);
        // Forces the window to exist, so the styles read below are the ones it was created with.
        Tree->HandleNeeded();
        const LONG_PTR Style = GetWindowLongPtrA(Tree->Handle(), GWL_STYLE);
        const LONG_PTR ExStyle = GetWindowLongPtrA(Tree->Handle(), GWL_EXSTYLE);
        EXPECT_EQ((ExStyle & WS_EX_CLIENTEDGE) != 0, C.ClientEdge);
        EXPECT_EQ((Style & WS_BORDER) != 0, C.PlainBorder);
        // Clipping of child and sibling windows is set whatever the border.
        EXPECT_NE(Style & WS_CLIPCHILDREN, 0);
        EXPECT_NE(Style & WS_CLIPSIBLINGS, 0);
        Tree->Free();
    }
}

TEST(DataTreeCore, AssigningFromSomethingElseFails)
{
    TTreePtr Tree = MakeTree();
    TPicture Picture;
    // Assign accepts only trees. Any other source raises Exception.
    EXPECT_THROW(Tree->Assign(&Picture), Exception);
}

// --- the library's shared state ---

TEST(DataTreeLibrary, CheckImageListsHoldTwentyFiveImages)
{
    // A tree is made first so the library's shared state exists before it is read.
    TTreePtr Tree = MakeTree();
    ASSERT_TRUE(dtv::GlobalsReady());
    // All eight built-in kinds hold 25 images each. ckCustom has no shared list, because its
    // images come from the tree's CustomCheckImages.
    for (TCheckImageKind Kind : {ckLightCheck, ckDarkCheck, ckLightTick, ckDarkTick, ckFlat, ckXP, ckSystem,
                                 ckSystemFlat}) {
        TCustomImageList* List = dtv::CheckImageList(Kind);
        ASSERT_NE(List, nullptr) << int(Kind);
        EXPECT_EQ(List->Count(), 25) << int(Kind);
    }
    EXPECT_EQ(dtv::CheckImageList(ckCustom), nullptr);
    EXPECT_EQ(dtv::UtilityImages()->Count(), 9);
    EXPECT_EQ(dtv::CheckImageList(ckLightCheck)->Width(), 16);
}

// The images a list shows, drawn over white.
std::vector<TColor> ImagePixels(TCustomImageList* List, int Index)
{
    // 24-bit pixels, so each pixel read gives a plain colour. The white fill means transparent
    // parts of the image read as white. Pixels are gathered row by row.
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(List->Width(), List->Height());
    Bitmap.Canvas()->Brush()->SetColor(clWhite);
    Bitmap.Canvas()->FillRect(TRect{0, 0, List->Width(), List->Height()});
    List->Draw(Bitmap.Canvas(), 0, 0, Index);
    std::vector<TColor> Pixels;
    for (int Y = 0; Y < List->Height(); ++Y)
        for (int X = 0; X < List->Width(); ++X)
            Pixels.push_back(Bitmap.Canvas()->Pixels(X, Y));
    return Pixels;
}

TEST(DataTreeLibrary, CheckImagesAreDistinct)
{
    TTreePtr Tree = MakeTree();
    TCustomImageList* List = dtv::CheckImageList(ckLightCheck);
    // Image 0 is the reference. Every other image must differ from it and from every other image,
    // so no two check states look the same.
    const std::vector<TColor> Empty = ImagePixels(List, 0);
    for (int Index = 1; Index < 25; ++Index) {
        const std::vector<TColor> Pixels = ImagePixels(List, Index);
        EXPECT_NE(Pixels, Empty) << Index;
        for (int Other = 1; Other < Index; ++Other)
            EXPECT_NE(Pixels, ImagePixels(List, Other)) << Index << " and " << Other;
    }
    // Light checks and light ticks differ at index 13, so the two kinds are not the same images.
    EXPECT_NE(ImagePixels(dtv::CheckImageList(ckLightCheck), 13), ImagePixels(dtv::CheckImageList(ckLightTick), 13));
}

TEST(DataTreeLibrary, SystemCheckImagesLeaveTheRowsColourAroundTheBox)
{
    TTreePtr Tree = MakeTree();
    for (TCheckImageKind Kind : {ckSystem, ckSystemFlat}) {
        TCustomImageList* List = dtv::CheckImageList(Kind);
        TBitmap Bitmap;
        Bitmap.SetPixelFormat(pf24bit);
        Bitmap.SetSize(List->Width(), List->Height());
        // Navy is a background no check box is drawn in. The corners of image 5 staying navy shows
        // the system images leave the row's colour showing around the box.
        Bitmap.Canvas()->Brush()->SetColor(clNavy);
        Bitmap.Canvas()->FillRect(TRect{0, 0, List->Width(), List->Height()});
        List->Draw(Bitmap.Canvas(), 0, 0, 5);
        EXPECT_EQ(Bitmap.Canvas()->Pixels(0, 0), clNavy) << int(Kind);
        EXPECT_EQ(Bitmap.Canvas()->Pixels(List->Width() - 1, List->Height() - 1), clNavy) << int(Kind);
    }
}

// Every image of a list, side by side, as the list draws them.
std::vector<TColor> ListPixels(TCustomImageList* List)
{
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    // All images side by side on one navy strip, Width * Count pixels wide.
    Bitmap.SetSize(List->Width() * List->Count(), List->Height());
    Bitmap.Canvas()->Brush()->SetColor(clNavy);
    Bitmap.Canvas()->FillRect(TRect{0, 0, Bitmap.Width(), Bitmap.Height()});
    for (int I = 0; I < List->Count(); ++I)
        List->Draw(Bitmap.Canvas(), I * List->Width(), 0, I);
    std::vector<TColor> Pixels;
    for (int Y = 0; Y < Bitmap.Height(); ++Y)
        for (int X = 0; X < Bitmap.Width(); ++X)
            Pixels.push_back(Bitmap.Canvas()->Pixels(X, Y));
    return Pixels;
}

TEST(DataTreeLibrary, TheSystemCheckImagesAreDrawnAnewInNewSystemColours)
{
    TTreePtr Tree = MakeTree();
    const int Element = COLOR_WINDOW;
    const COLORREF Old = GetSysColor(Element);
    // Picks whichever of two colours differs from the current one, so the change is always real.
    const COLORREF Changed = Old == 0x00FFFF ? 0xFFFF00 : 0x00FFFF;
    for (TCheckImageKind Kind : {ckSystem, ckSystemFlat}) {
        SCOPED_TRACE(int(Kind));
        TCustomImageList* List = dtv::CheckImageList(Kind);
        const int Count = List->Count();
        const std::vector<TColor> Before = ListPixels(List);
        // Changes the colour for the whole session. Only EXPECTs come between this line and the
        // restore at the end of the loop, so the restore always runs.
        SetSysColors(1, &Element, &Changed);
        // The tree passes the message on, which redraws the system-coloured lists in place: the
        // same image count, new pixels.
        Tree->Perform(WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_EQ(List->Count(), Count);
        EXPECT_NE(ListPixels(List), Before);
        SetSysColors(1, &Element, &Old);
        Tree->Perform(WM_SYSCOLORCHANGE, 0, 0);
        // Putting the colour back and sending the message again draws the original pixels exactly.
        EXPECT_EQ(ListPixels(List), Before);
    }
}

// Two trees, one of them inside a panel: the shared images are drawn anew once per change
// of the system colours, however many trees hear of it, and not at all without a change.
TEST(DataTreeLibrary, TheSharedImagesAreDrawnOncePerSystemColourChange)
{
    std::unique_ptr<TForm, TObjectDeleter> Form(New<TForm>(nullptr));
    Form->SetBounds(0, 0, 400, 300);
    auto* Panel = New<TPanel>(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetBounds(200, 0, 200, 300);
    // Both trees are owned by the form, but one is placed on the panel. A message sent to the form
    // must reach it through the panel.
    TBaseDataTree* Trees[] = {New<TBaseDataTree>(Form.get()), New<TBaseDataTree>(Form.get())};
    Trees[0]->SetParent(Form.get());
    Trees[1]->SetParent(Panel);
    for (TBaseDataTree* Tree : Trees) {
        Tree->SetBounds(0, 0, 150, 150);
        Tree->HandleNeeded();
    }
    int Redrawn = 0;
    TChangeLink Link;
    // Counts change notifications from the shared ckSystem list, one for each time it is redrawn.
    Link.OnChange = [&](TObject*) { ++Redrawn; };
    TCustomImageList* List = dtv::CheckImageList(ckSystem);
    List->RegisterChanges(&Link);

    const int Element = COLOR_WINDOW;
    const COLORREF Old = GetSysColor(Element);
    const COLORREF Changed = Old == 0x00FFFF ? 0xFFFF00 : 0x00FFFF;
    SetSysColors(1, &Element, &Changed);
    // A direct reload sets the count for one colour change.
    dtv::ReloadSystemColouredImages();
    const int Once = Redrawn;
    Redrawn = 0;
    SetSysColors(1, &Element, &Old);
    // The colour has changed again, since it was restored above, so one message through the form
    // must give exactly the direct reload's count, however many trees receive it.
    SendMessage(Form->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    const int ThroughTheForm = Redrawn;
    Redrawn = 0;
    // Nothing changed since the last message, so no redraw must follow.
    SendMessage(Form->Handle(), WM_SYSCOLORCHANGE, 0, 0);
    const int Unchanged = Redrawn;
    // Unregistered before Link goes out of scope, so the list keeps no pointer to it.
    List->UnRegisterChanges(&Link);

    EXPECT_GT(Once, 0);
    EXPECT_EQ(ThroughTheForm, Once);
    EXPECT_EQ(Unchanged, 0);
}

TEST(DataTreeLibrary, AnUnknownImageStripFailsTheAssertion)
{
    TImageList List(nullptr);
    // Loading an image strip the library does not have raises the tree assertion with exactly this
    // message.
    EXPECT_TREE_ASSERTION(dtv::LoadTreeImages(&List, "DTV_NOTHING", true),
                          "Internal image \"DTV_NOTHING\" is missing or corrupt.");
}

TEST(DataTreeLibrary, TheHeaderSplitCursorIsInstalled)
{
    TTreePtr Tree = MakeTree();
    // The header split cursor must have a handle of its own, not fall back to the arrow.
    EXPECT_NE(CursorHandle(dtv::crHeaderSplit), CursorHandle(crArrow));
}

}
