/*
 * Drives a string tree with synthetic keyboard messages and checks focus, selection, expansion,
 * checking, help, select-all, incremental search and survival when a handler frees the tree.
 * KeyboardTest adds four top-level nodes to the InputTest fixture; Beta holds two children. The
 * ids are 1 to 4 for the top-level nodes in order and 5 and 6 for Beta's children. ScriptedDialogs
 * records beeps and help requests, so tests count those records instead of real dialogs.
 * SearchTest adds a fake clock and fires the search timer by hand, so the search timeout is
 * reached by advancing the clock.
 */
#include <ole2.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/core/Clock.h"
#include "tests/Components/DataTreeview/InputFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Alpha, Beta (with the children Delta and Echo), Bravo, Charlie.
class KeyboardTest : public InputTest {
protected:
    // SetUp is also called inside loops below, to get a fresh tree and form for each case.
    void SetUp() override
    {
        InputTest::SetUp();
        AddNamedNodes();
    }

    // The selection is cleared first, so afterwards exactly one node is both focused and selected.
    void FocusAndSelect(int Id)
    {
        Tree->ClearSelection();
        Tree->SetFocusedNode(NodeOf(Id));
        Tree->SetSelected(NodeOf(Id), true);
    }

    // Beeps counts every beep recorded so far, not only those since the last key.
    int Beeps()
    {
        int Count = 0;
        for (const TDialogCall& Call : ScriptedDialogs().Calls())
            Count += Call.Kind == dkBeep ? 1 : 0;
        return Count;
    }
};

// Held lists the virtual keys held down while Key is pressed.
struct TKeyPress {
    WPARAM Key;
    std::vector<int> Held;
};

// BetaExpanded sets Beta's state before the keys are pressed, and BetaExpandedAfter is its
// expected state afterwards.
struct TNavigationCase {
    const char* Name;
    int Focused;
    bool BetaExpanded;
    std::vector<TKeyPress> Keys;
    int ExpectedFocus;
    std::vector<int> ExpectedSelection;
    bool BetaExpandedAfter;
};

TEST_F(KeyboardTest, NavigationKeysMoveTheFocusAndTheSelection)
{
    const int Shift = VK_SHIFT;
    const int Ctrl = VK_CONTROL;
    // With Beta expanded the visible order is 1, 2, 5, 6, 3, 4. Page down and page up therefore
    // reach 4 and 1, and shift+page down selects every row it passes, in that order.
    const TNavigationCase Cases[] = {
        {"down", 1, false, {{VK_DOWN, {}}}, 2, {2}, false},
        {"up", 3, false, {{VK_UP, {}}}, 2, {2}, false},
        {"down on the last node stays", 4, false, {{VK_DOWN, {}}}, 4, {4}, false},
        {"home", 3, false, {{VK_HOME, {}}}, 1, {1}, false},
        {"end", 1, false, {{VK_END, {}}}, 4, {4}, false},
        {"page down", 1, true, {{VK_NEXT, {}}}, 4, {4}, true},
        {"page up", 4, true, {{VK_PRIOR, {}}}, 1, {1}, true},
        {"right expands", 2, false, {{VK_RIGHT, {}}}, 2, {2}, true},
        {"right on an expanded node enters it", 2, true, {{VK_RIGHT, {}}}, 5, {5}, true},
        {"left on a child goes to its parent", 6, true, {{VK_LEFT, {}}}, 2, {2}, true},
        {"left collapses", 2, true, {{VK_LEFT, {}}}, 2, {2}, false},
        {"left at the top level stays", 1, false, {{VK_LEFT, {}}}, 1, {1}, false},
        {"shift+down extends", 1, false, {{VK_DOWN, {Shift}}}, 2, {1, 2}, false},
        {"shift+down, shift+up gives the node back", 1, false, {{VK_DOWN, {Shift}}, {VK_UP, {Shift}}}, 1, {1}, false},
        {"shift+end selects the range", 1, false, {{VK_END, {Shift}}}, 4, {1, 2, 3, 4}, false},
        {"shift+page down selects what it passes", 1, true, {{VK_NEXT, {Shift}}}, 4, {1, 2, 5, 6, 3, 4}, true},
        {"ctrl+down scrolls and keeps the focus", 1, false, {{VK_DOWN, {Ctrl}}}, 1, {1}, false},
        {"backspace goes to the parent", 5, true, {{VK_BACK, {}}}, 2, {2}, true},
        {"plus is no expand key", 2, false, {{VK_ADD, {}}}, 2, {2}, false},
    };
    // All cases share one tree, so each one first sets Beta's expansion, the focus and the
    // selection itself.
    for (const TNavigationCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Tree->SetExpanded(Top[1], C.BetaExpanded);
        FocusAndSelect(C.Focused);
        for (const TKeyPress& K : C.Keys) {
            THeldKeys Keys(K.Held);
            KeyDown(K.Key);
            KeyUp(K.Key);
        }
        EXPECT_EQ(FocusedId(), C.ExpectedFocus);
        EXPECT_EQ(SelectedIds(), C.ExpectedSelection);
        EXPECT_EQ(Tree->Expanded(Top[1]), C.BetaExpandedAfter);
    }
}

// Extended focus makes Tab move cell by cell. From node 1, column 0, it reaches columns 1 and 2,
// then wraps to node 2, column 0. Shift+Tab walks back the same way.
TEST_F(KeyboardTest, TabWalksTheCellsRowByRowWithExtendedFocus)
{
    AddColumns({60, 60, 60});
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetSelectionOptions(Options->SelectionOptions() + TDTSelectionOptions{toExtendedFocus});
    Tree->SetFocusedNodeAndColumn(Top[0], 0);
    struct TStep {
        bool Shift;
        int Node;
        TColumnIndex Column;
    };
    const TStep Steps[] = {{false, 1, 1}, {false, 1, 2}, {false, 2, 0}, {true, 1, 2}, {true, 1, 1}};
    for (const TStep& S : Steps) {
        Press(VK_TAB, S.Shift ? std::vector<int>{VK_SHIFT} : std::vector<int>{});
        EXPECT_EQ(FocusedId(), S.Node);
        EXPECT_EQ(Tree->FocusedColumn(), S.Column);
    }
}

// Setting Key to 0 in OnKeyDown takes the key away from the tree. Down is ignored, while End still
// moves to the last node.
TEST_F(KeyboardTest, AKeyTakenByOnKeyDownIsNotHandledAgain)
{
    Tree->OnKeyDown = [](TObject*, uint16_t& Key, TShiftState) {
        if (Key == VK_DOWN)
            Key = 0;
    };
    FocusAndSelect(1);
    Press(VK_DOWN);
    EXPECT_EQ(FocusedId(), 1);
    Press(VK_END);
    EXPECT_EQ(FocusedId(), 4);
}

// The key's event and the key action are the caller's code, and so are the answers a key's
// step asks while it finds the rows it moves, expands or shows a menu at (their heights,
// images, initialisation): any of those handlers may free the tree, or its form, which is
// then touched no more.
TEST_F(KeyboardTest, ATreeFreedByAHandlerOfItsKeyIsNotUsedAfterwards)
{
    using TPrepare = std::function<void(TTestStringTree*)>;
    using TArm = std::function<void(TTestStringTree*, TTreeFreeing<TTestStringTree>*)>;
    // Each Prepare makes the tree ask the handler that the case arms. Variable heights bring in
    // OnMeasureItem, and an image list brings in OnGetImageIndex.
    const TPrepare Nothing = [](TTestStringTree*) {};
    const TPrepare VariableHeights = [](TTestStringTree* T) {
        TCustomDataTreeOptions* Options = T->TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
    };
    // Each Arm installs one handler that calls Freeing.Run, which frees the tree or its form from
    // inside that handler.
    const TArm KeyDown = [](TTestStringTree* T, TTreeFreeing<TTestStringTree>* F) {
        T->OnKeyDown = [F](auto&&...) { F->Run(); };
    };
    const TArm KeyAction = [](TTestStringTree* T, TTreeFreeing<TTestStringTree>* F) {
        T->OnKeyAction = [F](auto&&...) { F->Run(); };
    };
    const TArm InitNode = [](TTestStringTree* T, TTreeFreeing<TTestStringTree>* F) {
        T->OnInitNode = [F](auto&&...) { F->Run(); };
    };
    const TArm MeasureItem = [](TTestStringTree* T, TTreeFreeing<TTestStringTree>* F) {
        T->OnMeasureItem = [F](auto&&...) { F->Run(); };
    };
    const TArm ImageIndex = [](TTestStringTree* T, TTreeFreeing<TTestStringTree>* F) {
        T->OnGetImageIndex = [F](auto&&...) { F->Run(); };
    };
    std::unique_ptr<TImageList, TObjectDeleter> Images(New<TImageList>(nullptr));
    Images->SetSize(16, 16);
    const TPrepare WithImages = [&Images](TTestStringTree* T) { T->SetImages(Images.get()); };
    struct TCase {
        const char* Name;
        int Focused;
        TPrepare Prepare;
        TArm Arm;
        WPARAM Key;
    };
    const TCase Cases[] = {
        {"the key's event, down", 1, Nothing, KeyDown, VK_DOWN},
        {"the key action, down", 1, Nothing, KeyAction, VK_DOWN},
        {"the row's height, down", 1, VariableHeights, MeasureItem, VK_DOWN},
        {"the row's image, down", 1, WithImages, ImageIndex, VK_DOWN},
        {"the row's height, the menu key", 1, VariableHeights, MeasureItem, VK_APPS},
        {"the row's image, the menu key", 1, WithImages, ImageIndex, VK_APPS},
        {"the children's initialisation, right expands", 2, Nothing, InitNode, VK_RIGHT},
        {"the children's heights, right expands", 2, VariableHeights, MeasureItem, VK_RIGHT},
    };
    // Every case runs twice, once freeing only the tree and once freeing the whole form.
    for (const TCase& C : Cases) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(C.Name) + (FreesTheForm ? ", frees the form" : ", frees the tree"));
            // A fresh tree on a fresh form for each case.
            SetUp();
            C.Prepare(Tree);
            FocusAndSelect(C.Focused);
            // The handle is read before anything is freed, because the message is sent to the
            // window, not through the tree object.
            HWND Wnd = Tree->Handle();
            // The fixture gives up ownership of the form, so only Freeing or the FreeAndNil below
            // frees it.
            TForm* Host = Form.release();
            TTreeFreeing<TTestStringTree> Freeing{Tree, Host, FreesTheForm};
            {
                TFreedMemoryWatch Watch;
                C.Arm(Tree, &Freeing);
                // The key goes straight to the window procedure with a repeat count of 1.
                SendMessageA(Wnd, WM_KEYDOWN, C.Key, 1);
            }
            // The expectations show that the handler ran exactly once, that Tree was cleared, and
            // that Host was cleared only when the form was freed.
            EXPECT_EQ(Freeing.Handled, 1);
            EXPECT_EQ(Tree, nullptr);
            EXPECT_EQ(Host == nullptr, FreesTheForm);
            // When only the tree was freed, the form is still alive and is freed here.
            FreeAndNil(Host);
        }
    }
}

// Losing the focus repaints the focused row of a tree that looks ghosted without it, and
// finding that row asks the caller for its height: a handler that frees the tree, or its
// form, there ends it.
TEST_F(KeyboardTest, ATreeFreedWhileItsFocusedRowIsFoundAsItLosesTheFocusIsNotUsedAfterwards)
{
    for (const bool FreesTheForm : {false, true}) {
        SCOPED_TRACE(FreesTheForm ? "frees the form" : "frees the tree");
        SetUp();
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
        // The ghosted style is what makes losing the focus repaint the focused row. Variable
        // heights make finding that row call OnMeasureItem.
        Options->SetPaintOptions(Options->PaintOptions() + TDTPaintOptions{toGhostedIfUnfocused});
        Tree->SetFocusedNode(NodeOf(3));
        Tree->ClearSelection();
        // Node 3 is focused but unselected, and it is invalidated so that its row is due for
        // repainting.
        Tree->InvalidateNode(NodeOf(3));
        HWND Wnd = Tree->Handle();
        TForm* Host = Form.release();
        TTreeFreeing<TTestStringTree> Freeing{Tree, Host, FreesTheForm};
        {
            TFreedMemoryWatch Watch;
            Tree->OnMeasureItem = [F = &Freeing](auto&&...) { F->Run(); };
            SendMessageA(Wnd, WM_KILLFOCUS, 0, 0);
        }
        EXPECT_EQ(Freeing.Handled, 1);
        EXPECT_EQ(Tree, nullptr);
        EXPECT_EQ(Host == nullptr, FreesTheForm);
        FreeAndNil(Host);
    }
}

TEST_F(KeyboardTest, CtrlHomeScrollsToTheTopLeftWithoutMovingTheFocus)
{
    // Thirty more top-level nodes give the tree enough height to scroll 300 px.
    AddChildren(Tree, nullptr, 30, 10);
    FocusAndSelect(4);
    Tree->SetOffsetY(-300);
    ASSERT_EQ(Tree->OffsetY(), -300);
    // Ctrl+Home scrolls to the top but leaves the focus and the selection on node 4.
    Press(VK_HOME, {VK_CONTROL});
    EXPECT_EQ(Tree->OffsetY(), 0);
    EXPECT_EQ(FocusedId(), 4);
    EXPECT_EQ(SelectedIds(), std::vector<int>{4});
}

TEST_F(KeyboardTest, OnlyCtrlAndTheLetterASelectAll)
{
    struct TCase {
        const char* Name;
        WPARAM Key;
        std::vector<int> Held;
        std::vector<int> Expected;
    };
    // VK_NUMPAD1 has the same value as the lowercase 'a' character code, so this case shows that
    // only the letter key counts. Ctrl together with Alt, as AltGr sends it, selects nothing
    // either.
    const TCase Cases[] = {
        {"ctrl+A", 'A', {VK_CONTROL}, {1, 2, 3, 4}},
        {"ctrl with numeric keypad 1", VK_NUMPAD1, {VK_CONTROL}, {3}},
        {"A alone", 'A', {}, {3}},
        {"AltGr+A", 'A', {VK_CONTROL, VK_MENU}, {3}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        FocusAndSelect(3);
        Press(C.Key, C.Held);
        EXPECT_EQ(SelectedIds(), C.Expected);
    }
}

// Checking needs check support in the options and a check box type on the node.
TEST_F(KeyboardTest, SpaceChecksTheFocusedNodeWhenItIsReleased)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toCheckSupport});
    Tree->SetCheckType(Top[0], ctCheckBox);
    FocusAndSelect(1);

    KeyDown(VK_SPACE);
    EXPECT_EQ(Tree->CheckState(Top[0]), csUncheckedPressed);
    EXPECT_TRUE(Tree->HasState(tsKeyCheckPending));
    KeyUp(VK_SPACE);
    EXPECT_EQ(Tree->CheckState(Top[0]), csCheckedNormal);
    EXPECT_FALSE(Tree->HasState(tsKeyCheckPending));

    // Another key while Space is held cancels the check.
    KeyDown(VK_SPACE);
    // The node was checked by the first press, so holding Space again shows it as checked and
    // pressed. Down ends that press without toggling.
    EXPECT_EQ(Tree->CheckState(Top[0]), csCheckedPressed);
    KeyDown(VK_DOWN);
    EXPECT_EQ(Tree->CheckState(Top[0]), csCheckedNormal);
    KeyUp(VK_SPACE);
    EXPECT_EQ(Tree->CheckState(Top[0]), csCheckedNormal);

    // Released while another node has the focus, nothing is checked.
    FocusAndSelect(1);
    KeyDown(VK_SPACE);
    Tree->SetFocusedNode(Top[2]);
    KeyUp(VK_SPACE);
    // The focus moves to Top[2] before Space is released, so Top[0] keeps its state and no node is
    // checked.
    EXPECT_EQ(Tree->CheckState(Top[0]), csCheckedNormal);
}

TEST_F(KeyboardTest, AKeyActionHandlerThatSaysNoStopsEveryKey)
{
    Tree->SetIncrementalSearch(isAll);
    // DoDefault = false stops the navigation key and the typed letter alike, so no search text is
    // collected.
    Tree->OnKeyAction = [](TBaseDataTree*, uint16_t&, TShiftState&, bool& DoDefault) { DoDefault = false; };
    FocusAndSelect(1);
    Press(VK_DOWN);
    Type('B');
    EXPECT_EQ(FocusedId(), 1);
    EXPECT_TRUE(Tree->SearchText().empty());
}

TEST_F(KeyboardTest, F1ShowsTheHelpOfTheFocusedNodeItsAncestorsTheTreeOrItsParents)
{
    struct TCase {
        const char* Name;
        bool Handler;
        int Focused;
        std::map<int, int> NodeContexts;
        int TreeContext;
        int FormContext;
        std::vector<int> Asked;
        int Shown;  // 0: no help
    };
    // The handler is asked for the focused node and then its ancestors, until one supplies a
    // context. After that the tree's own context is used, then the form's. Without a handler no
    // help is shown at all, even when contexts are set.
    const TCase Cases[] = {
        {"the focused node's", true, 5, {{5, 50}, {2, 20}}, 30, 40, {5}, 50},
        {"an ancestor's", true, 6, {{2, 20}}, 30, 40, {6, 2}, 20},
        {"the tree's", true, 6, {}, 30, 40, {6, 2}, 30},
        {"a parent control's", true, 6, {}, 0, 40, {6, 2}, 40},
        {"none anywhere", true, 1, {}, 0, 0, {1}, 0},
        {"only with a handler", false, 5, {}, 30, 40, {}, 0},
    };
    Application->SetHelpFile("Tarn.hlp");
    Tree->SetExpanded(Top[1], true);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<int> Asked;
        // The handler is cleared for every case, so a case without one does not inherit the
        // previous case's lambda.
        Tree->OnGetHelpContext = nullptr;
        if (C.Handler)
            Tree->OnGetHelpContext = [&](TBaseDataTree* Sender, PDataNode Node, TColumnIndex Column, int& Context) {
                EXPECT_EQ(Column, 0);
                Asked.push_back(IdOf(Sender, Node));
                auto Found = C.NodeContexts.find(IdOf(Sender, Node));
                if (Found != C.NodeContexts.end())
                    Context = Found->second;
            };
        Tree->SetHelpContext(C.TreeContext);
        Form->SetHelpContext(C.FormContext);
        FocusAndSelect(C.Focused);
        // The recorded calls are reset, so only this F1 press is counted. The context shown is
        // read from the Flags of each help call.
        ScriptedDialogs().Reset();
        Press(VK_F1);
        EXPECT_EQ(Asked, C.Asked);
        std::vector<uint32_t> Shown;
        for (const TDialogCall& Call : ScriptedDialogs().Calls())
            if (Call.Kind == dkHelp)
                Shown.push_back(Call.Flags);
        EXPECT_EQ(Shown, C.Shown ? std::vector<uint32_t>{uint32_t(C.Shown)} : std::vector<uint32_t>{});
        EXPECT_FALSE(Tree->HasState(tsIncrementalSearchPending));
        EXPECT_EQ(FocusedId(), C.Focused);
    }
    // The help file is set back to empty so later tests see no help file.
    Application->SetHelpFile("");
}

// A control that holds an OLE object: the object's window inside it, of a class of its
// own, takes the focus when the user clicks into the object.
class TObjectHolder : public TWinControl, public virtual IInterface {
    // AddRef and Release return -1 and count nothing, so the holder's lifetime is left to its
    // owner form. Only the inner site keeps a count, which the test checks.
    TARN_CLASS(TObjectHolder, TWinControl)
public:
    explicit TObjectHolder(TComponent* AOwner) : TWinControl(AOwner) {}

    // The holder's site of the object; it answers nothing it is asked.
    class TSite : public IOleClientSite {
    public:
        HRESULT STDMETHODCALLTYPE QueryInterface(const ::IID&, void** Obj) override
        {
            *Obj = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++Refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --Refs; }
        HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE ShowObject() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

        // Refs must be back at 0 after each click, which shows that every reference handed out was
        // released.
        ULONG Refs = 0;
    };

    int32_t QueryInterface(const TGUID& IID, void** Obj) override
    {
        TGUID SiteID;
        // The Windows IID is copied into a TGUID so that it can be compared with SameGUID.
        std::memcpy(&SiteID, &IID_IOleClientSite, sizeof(SiteID));
        // When IsSite is false, the site is not offered and the query falls through to the
        // holder's ordinary interfaces.
        if (IsSite && SameGUID(IID, SiteID)) {
            Site.AddRef();
            *Obj = static_cast<IOleClientSite*>(&Site);
            return S_Ok;
        }
        return QueryInterfaces<>(this, IID, Obj);
    }
    int32_t AddRef() override { return -1; }
    int32_t Release() override { return -1; }

    bool IsSite = true;
    TSite Site;
};

TEST_F(KeyboardTest, AClickIntoAnOLEObjectLeavesTheFormWithoutAnActiveControl)
{
    Tree->SetBounds(0, 0, 150, Form->ClientHeight());
    auto* Holder = New<TObjectHolder>(Form.get());
    Holder->SetBounds(160, 10, 100, 60);
    Holder->SetParent(Form.get());
    Holder->HandleNeeded();
    // An EDIT child window stands in for the object's own window inside the holder.
    HWND Object = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 60, Holder->Handle(), nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(Object, nullptr);
    ShowForm();
    // Each pass first puts the focus back on the tree, so that the form's active control starts as
    // the tree.
    for (bool Site : {true, false}) {
        SCOPED_TRACE(Site ? "a client site" : "no client site");
        Holder->IsSite = Site;
        Tree->SetFocus();
        ASSERT_EQ(Form->ActiveControl(), Tree);
        // The pointer is over the object when the click's messages are taken.
        ::Mouse->SetCursorPos(Holder->ClientToScreen({50, 30}));
        PostMessageA(Form->Handle(), WM_NULL, 0, 0);
        Application->ProcessMessages();
        ::SetFocus(Object);
        EXPECT_EQ(GetFocus(), Object) << "the object keeps the focus";
        // With a client site, the form is left without an active control. Without one, the tree
        // stays the active control.
        EXPECT_EQ(Form->ActiveControl(), Site ? nullptr : static_cast<TWinControl*>(Tree));
        EXPECT_EQ(Holder->Site.Refs, 0u) << "the site's reference is given back";
    }
    ::Mouse->SetCursorPos({0, 0});
}

class SearchTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        // The fake clock starts at 1000 and is moved only by the tests.
        SetClock(&Fake);
        Tree->SetIncrementalSearch(isAll);
        FocusAndSelect(1);
    }
    void TearDown() override { SetClock(nullptr); }

    // The search timer message is sent directly, so the timeout check runs at once against the
    // fake clock.
    void SearchTimer() { Tree->Perform(WM_TIMER, dtv::SearchTimer, 0); }

    TFakeClock Fake{1000};
};

TEST_F(SearchTest, TypingFindsAndSelectsTheNextNodeThatBeginsWithTheText)
{
    TypeText("Br");
    EXPECT_EQ(FocusedId(), 3);
    EXPECT_EQ(SelectedIds(), std::vector<int>{3});
    EXPECT_EQ(Tree->SearchText(), L"Br");
}

TEST_F(SearchTest, TheSameLetterAgainCyclesThroughTheNodesWithIt)
{
    const int Expected[] = {2, 3, 2};
    for (int Id : Expected) {
        // Repeating 'B' moves from Beta to Bravo and wraps back to Beta, while the search text
        // stays "B".
        Type('B');
        EXPECT_EQ(FocusedId(), Id);
        EXPECT_EQ(Tree->SearchText(), L"B");
    }
}

TEST_F(SearchTest, BackspaceShortensTheSearchText)
{
    TypeText("Br");
    ASSERT_EQ(FocusedId(), 3);
    Type('\b', VK_BACK);
    EXPECT_EQ(Tree->SearchText(), L"B");
    // After the backspace the text "B" matches Beta first.
    EXPECT_EQ(FocusedId(), 2);
    Type('\b', VK_BACK);
    EXPECT_TRUE(Tree->SearchText().empty());
}

TEST_F(SearchTest, CharacterTwoFiftyFiveIsAnOrdinaryCharacter)
{
    // Charlie's text is made to begin with U+00FF.
    Texts[{4, NoColumn}] = L"\u00FFpsilon";
    TypeText("B");
    // "B" followed by U+00FF matches nothing, so the search beeps and keeps "B".
    Type(0xFF, 0xFF);
    EXPECT_EQ(FocusedId(), 2);
    EXPECT_EQ(Tree->SearchText(), L"B");
    EXPECT_EQ(Beeps(), 1);

    // Once the timeout passes the search starts over, and U+00FF alone finds Charlie.
    Fake.Advance(Tree->IncrementalSearchTimeout());
    SearchTimer();
    Type(0xFF, 0xFF);
    EXPECT_EQ(FocusedId(), 4);
    EXPECT_EQ(Tree->SearchText(), L"\u00FF");
}

TEST_F(SearchTest, AFailedSearchBeepsAndKeepsTheText)
{
    Type('B');
    Type('Z');
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Tree->SearchText(), L"B");
    EXPECT_EQ(FocusedId(), 2);
}

TEST_F(SearchTest, TheSearchStartsOverOnlyAfterTheTimeout)
{
    Type('B');
    // One millisecond short of the timeout the search is still running. At exactly the timeout it
    // ends.
    Fake.Advance(Tree->IncrementalSearchTimeout() - 1);
    SearchTimer();
    EXPECT_EQ(Tree->SearchText(), L"B");
    EXPECT_TRUE(Tree->HasState(tsIncrementalSearching));

    Fake.Advance(1);
    SearchTimer();
    EXPECT_TRUE(Tree->SearchText().empty());
    EXPECT_FALSE(Tree->HasState(tsIncrementalSearching));
    Type('C');
    // After the reset, 'C' finds Charlie, which it could not do as a continuation of "B".
    EXPECT_EQ(FocusedId(), 4);
}

TEST_F(SearchTest, AKeyThatTypesNoCharacterLeavesNothingToSearchFor)
{
    // Each key types no character, and the Enter after it must not start a search or leave one
    // pending.
    for (WPARAM Key : {WPARAM(VK_DELETE), WPARAM(VK_INSERT), WPARAM(VK_F1), WPARAM(VK_F2)}) {
        SCOPED_TRACE(Key);
        KeyDown(Key);
        Type('\r', VK_RETURN);
        EXPECT_EQ(Beeps(), 0);
        EXPECT_TRUE(Tree->SearchText().empty());
        EXPECT_FALSE(Tree->HasState(tsIncrementalSearchPending));
    }
    // Searching still works once those keys have passed.
    Type('B');
    EXPECT_EQ(FocusedId(), 2);
}

TEST_F(SearchTest, LosingTheFocusEndsTheSearch)
{
    Type('B');
    // Losing the focus clears the text and the searching state at once, without waiting for the
    // timeout.
    Tree->Perform(WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(Tree->SearchText().empty());
    EXPECT_FALSE(Tree->HasState(tsIncrementalSearching));
}

}
