/*
 * Checks in-place editing of tree cells: how the tree gets an edit link from OnCreateEditor,
 * drives it through PrepareEdit, SetBounds and BeginEdit, and then ends or cancels it, and how the
 * built-in string editor reacts to keys, focus loss and text changes. A recording link writes each
 * call into a vector it shares with the fixture, so a test can compare the tree's call order with
 * an expected list. EditingTest builds three nodes in two columns, with OnNewText, OnEdited and
 * OnEditCancelled writing into NewTexts and Events. PendingEditTest and GridPendingEditTest
 * instead arm an edit with two clicks and fire the edit timer by hand. Several tests free the tree
 * or its form from inside a callback and watch freed memory while they do.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeEditLink.h"
#include "tests/Components/DataTreeview/InputFixture.h"
#include "tests/Components/DataTreeview/StringTreeFixture.h"
#include "tests/support/FreedMemory.h"

namespace {

// An editor that writes down how the tree drives it and answers as the test says.
class TRecordingLink : public TInterfacedObject, public IDTEditLink {
    TARN_CLASS(TRecordingLink, TInterfacedObject)
public:
    // Log is held by reference, so the fixture's vector must outlive the link. The destructor
    // appends "freed", which shows exactly when the tree drops its last reference.
    explicit TRecordingLink(std::vector<std::string>& Log) : FLog(Log) {}
    ~TRecordingLink() override { FLog.push_back("freed"); }

    // Resolves interface requests through QueryInterfaces, naming IDTEditLink as the interface
    // this object offers.
    int32_t QueryInterface(const TGUID& IID, void** Obj) override { return QueryInterfaces<IDTEditLink>(this, IID, Obj); }

    // Each edit step logs its name and returns the answer field the test set, so a test can make
    // any single step refuse.
    bool BeginEdit() override { return Note("BeginEdit", BeginAnswer); }
    bool CancelEdit() override { return Note("CancelEdit", CancelAnswer); }
    bool EndEdit() override { return Note("EndEdit", EndAnswer); }
    bool PrepareEdit(TBaseDataTree* Tree, PDataNode Node, TColumnIndex Column) override
    {
        // The cell is stored before the step is logged, so a test can compare it with the cell it
        // asked to edit, even when PrepareAnswer is false.
        Prepared = {Tree, Node, Column};
        return Note("PrepareEdit", PrepareAnswer);
    }
    // Returns exactly what the last SetBounds stored, with no width limit or clamping, so tests
    // can compare it with the tree's display rect.
    TRect GetBounds() override { return Bounds; }
    void ProcessMessage(TMessage&) override {}
    void SetBounds(TRect R) override
    {
        Bounds = R;
        FLog.push_back("SetBounds");
    }

    // Every answer defaults to true, which gives an editor that accepts each step unless a test
    // flips one.
    bool BeginAnswer = true;
    bool CancelAnswer = true;
    bool EndAnswer = true;
    bool PrepareAnswer = true;
    // Holds a null tree and node and InvalidColumn until PrepareEdit runs.
    struct {
        TBaseDataTree* Tree = nullptr;
        PDataNode Node = nullptr;
        TColumnIndex Column = InvalidColumn;
    } Prepared;
    TRect Bounds;

private:
    bool Note(const char* What, bool Answer)
    {
        FLog.push_back(What);
        return Answer;
    }

    std::vector<std::string>& FLog;
};

// The fixture has two columns 100 and 120 pixels wide, three top-level nodes and editing switched
// on. Its handlers turn every store, end and cancel into strings that the tests compare.
class EditingTest : public StringTreeTest {
protected:
    void SetUp() override
    {
        StringTreeTest::SetUp();
        AddColumns({100, 120});
        // Nodes[0] to Nodes[2] carry ids 1 to 3. That is why Nodes[1] is logged as 2 and why the
        // text keyed {1, 0} belongs to Nodes[0].
        Nodes = AddChildren(Tree, nullptr, 3, 1);
        Texts[{1, 0}] = L"Alpha";
        Texts[{2, 1}] = L"Beta";
        // Editing is off unless toEditable is set; removing it again is one of the refused cases
        // below.
        Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toEditable});
        // A store is recorded as id/column:text. For example, typing Gamma into Nodes[0], column
        // 0, gives "1/0:Gamma".
        Tree->OnNewText = [this](TBaseDataTree*, PDataNode Node, TColumnIndex Column, const std::wstring& Text) {
            NewTexts.push_back(std::to_string(IdOf(Tree, Node)) + "/" + std::to_string(Column) + ":" +
                               WideToAnsi(Text));
        };
        Tree->OnEdited = [this](TBaseDataTree*, PDataNode Node, TColumnIndex Column) {
            Events.push_back("edited " + std::to_string(IdOf(Tree, Node)) + "/" + std::to_string(Column));
        };
        // The cancel handler gets no node, so only the column is recorded, as in "cancelled 1".
        Tree->OnEditCancelled = [this](TBaseDataTree*, TColumnIndex Column) {
            Events.push_back("cancelled " + std::to_string(Column));
        };
    }

    // Hands out a recording link for the next edit; from then on the tree holds the only
    // reference to it.
    TRecordingLink* UseRecordingLink()
    {
        // Keep holds the only reference until the tree asks for an editor.
        auto* Link = New<TRecordingLink>(Log);
        Keep = Link;
        // Resetting Keep after the hand-over makes "freed" appear as soon as the tree drops the
        // link. A second edit without a new call here would be handed an empty link.
        Tree->OnCreateEditor = [this](TBaseDataTree*, PDataNode Node, TColumnIndex Column,
                                      TInterfacePtr<IDTEditLink>& EditLink) {
            Log.push_back("create " + std::to_string(IdOf(Tree, Node)) + "/" + std::to_string(Column));
            EditLink = Keep;
            Keep.Reset();
        };
        // The raw pointer stays usable only while the tree holds the link; once "freed" is logged
        // it dangles.
        return Link;
    }

    // Returns null when no edit runs or when the running link is not the built-in string link, for
    // example a recording link.
    TDTEdit* Edit() const
    {
        auto* Link = dynamic_cast<TStringEditLink*>(Tree->FEditLink.Get());
        return Link ? Link->Edit() : nullptr;
    }

    // Keys reach the edit as the keyboard delivers them: key down, then its character.
    void Type(TDTEdit* Target, const std::string& Text)
    {
        // Only WM_CHAR is sent for each character. Casting through uint8_t keeps bytes above 127
        // from turning into negative wParams.
        for (char C : Text)
            SendMessageA(Target->Handle(), WM_CHAR, static_cast<uint8_t>(C), 1);
    }
    // Sends a single WM_KEYDOWN with a repeat count of 1 and no following WM_CHAR. A test that
    // needs the character sends it separately.
    void PressKey(HWND Window, WPARAM Key) { SendMessageA(Window, WM_KEYDOWN, Key, 1); }

    // Edits left behind are freed through their posted release messages.
    int EditsOnTree()
    {
        // Returns zero once no TDTEdit is left among the tree's child controls. Callers pump
        // messages first so that posted releases have run.
        int Count = 0;
        for (int I = 0; I < Tree->ControlCount(); ++I)
            Count += Is<TDTEdit>(Tree->Controls(I)) ? 1 : 0;
        return Count;
    }

    std::vector<PDataNode> Nodes;
    std::vector<std::string> Log;
    std::vector<std::string> NewTexts;
    std::vector<std::string> Events;
    // Holds the next recording link until OnCreateEditor hands it to the tree.
    TInterfacePtr<IDTEditLink> Keep;
};

TEST_F(EditingTest, TheTreeDrivesAnEditorInItsOrder)
{
    TRecordingLink* Link = UseRecordingLink();
    ASSERT_TRUE(Tree->EditNode(Nodes[1], 1));
    EXPECT_TRUE(Tree->IsEditing());
    EXPECT_EQ(Tree->FocusedNode(), Nodes[1]);
    EXPECT_EQ(Tree->EditColumn(), 1);
    // The handler is asked first, then the link is prepared, placed and begun. SetBounds always
    // sits between PrepareEdit and BeginEdit.
    EXPECT_EQ(Log, (std::vector<std::string>{"create 2/1", "PrepareEdit", "SetBounds", "BeginEdit"}));
    EXPECT_EQ(Link->Prepared.Tree, Tree);
    EXPECT_EQ(Link->Prepared.Node, Nodes[1]);
    EXPECT_EQ(Link->Prepared.Column, 1);
    // The link is placed on the cell's display rect as GetDisplayRect computes it with both flags
    // set.
    const TRect Text = Tree->GetDisplayRect(Nodes[1], 1, true, true);
    EXPECT_EQ(Link->Bounds, Text);

    // The editor follows its cell, after the resize was reported.
    Log.clear();
    // This handler is installed only after the edit has started, so the log holds just the resize
    // and whatever follows it.
    Tree->OnColumnResize = [this](TDTHeader*, TColumnIndex Column) {
        Log.push_back("resized " + std::to_string(Column));
    };
    // Widening column 0 from 100 to 140 shifts column 1 to the right. The expected log shows the
    // resize is reported before the editor is moved onto the shifted cell.
    Tree->Header()->Columns()->Items(0)->SetWidth(140);
    EXPECT_EQ(Log, (std::vector<std::string>{"resized 0", "SetBounds"}));
    EXPECT_EQ(Link->Bounds, Tree->GetDisplayRect(Nodes[1], 1, true, true));

    Log.clear();
    // A successful end calls EndEdit, releases the link (logged as "freed") and reports OnEdited
    // for node 2, column 1.
    EXPECT_TRUE(Tree->EndEditNode());
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Log, (std::vector<std::string>{"EndEdit", "freed"}));
    EXPECT_EQ(Events, std::vector<std::string>{"edited 2/1"});
}

TEST_F(EditingTest, WithoutColumnsTheEditorFollowsTheTreesWidth)
{
    // With no columns, NoColumn is the only valid column to edit.
    Tree->Header()->Columns()->Clear();
    TRecordingLink* Link = UseRecordingLink();
    Texts[{1, NoColumn}] = L"A caption wider than the narrowed tree";
    Tree->InvalidateNode(Nodes[0]);
    ASSERT_TRUE(Tree->EditNode(Nodes[0], NoColumn));
    Log.clear();
    // Narrowing the tree to 120 pixels leads to exactly one SetBounds, which puts the editor on
    // the caption's new display rect.
    Tree->SetBounds(0, 0, 120, Tree->Height());
    EXPECT_EQ(Log, std::vector<std::string>{"SetBounds"});
    EXPECT_EQ(Link->Bounds, Tree->GetDisplayRect(Nodes[0], NoColumn, true, true));
    // Cancelling releases the link before the fixture tears down.
    Tree->CancelEditNode();
}

TEST_F(EditingTest, AnEditorThatCannotStartIsReleasedAtOnce)
{
    struct TCase {
        const char* Name;
        bool Prepare;
        bool Begin;
        std::vector<std::string> Expected;
    };
    // When PrepareEdit fails, neither SetBounds nor BeginEdit is called. When BeginEdit fails, the
    // bounds have already been set. In both cases the link is freed before EditNode returns.
    const TCase Cases[] = {
        {"prepare fails", false, true, {"create 1/0", "PrepareEdit", "freed"}},
        {"begin fails", true, false, {"create 1/0", "PrepareEdit", "SetBounds", "BeginEdit", "freed"}},
    };
    for (const TCase& C : Cases) {
        Log.clear();
        TRecordingLink* Link = UseRecordingLink();
        Link->PrepareAnswer = C.Prepare;
        Link->BeginAnswer = C.Begin;
        EXPECT_FALSE(Tree->EditNode(Nodes[0], 0)) << C.Name;
        EXPECT_FALSE(Tree->IsEditing()) << C.Name;
        Tree->OnCreateEditor = nullptr;
        EXPECT_EQ(Log, C.Expected) << C.Name;
    }
}

TEST_F(EditingTest, AnEditorThatRefusesToEndKeepsTheEditRunning)
{
    TRecordingLink* Link = UseRecordingLink();
    // Only EndEdit refuses; CancelAnswer stays true, so the cancel at the end of this test still
    // succeeds.
    Link->EndAnswer = false;
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    // A refused end returns false, keeps the edit running and reports no OnEdited.
    EXPECT_FALSE(Tree->EndEditNode());
    EXPECT_TRUE(Tree->IsEditing());
    EXPECT_TRUE(Events.empty());
    // Another node cannot take the focus from it either.
    Tree->SetFocusedNode(Nodes[2]);
    EXPECT_EQ(Tree->FocusedNode(), Nodes[0]);

    // Cancelling does not depend on EndEdit's answer, and it reports the column through
    // OnEditCancelled.
    EXPECT_TRUE(Tree->CancelEditNode());
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Events, std::vector<std::string>{"cancelled 0"});
}

TEST_F(EditingTest, AnEditStartsOnlyWhereTheTreeAllowsIt)
{
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
    };
    const TCase Cases[] = {
        {"not editable",
         [&] { Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() - TDTMiscOptions{toEditable}); }},
        {"read-only",
         [&] { Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toReadOnly}); }},
        {"disabled", [&] { Tree->SetEnabled(false); }},
        {"refused by OnEditing",
         [&] {
             // Allows every column except 0, so editing column 0 is refused.
             Tree->OnEditing = [](TBaseDataTree*, PDataNode, TColumnIndex Column, bool& Allowed) {
                 Allowed = Column != 0;
             };
         }},
        {"node refuses the focus",
         [&] {
             // Refuses focus only when the new node is Nodes[0], the node the test tries to edit.
             Tree->OnFocusChanging = [&](TBaseDataTree*, PDataNode, PDataNode NewNode, TColumnIndex, TColumnIndex,
                                         bool& Allowed) { Allowed = NewNode != Nodes[0]; };
         }},
    };
    for (const TCase& C : Cases) {
        // SetUp rebuilds the fixture, so the previous case's option or handler does not carry
        // over.
        SetUp();
        UseRecordingLink();
        C.Arrange();
        EXPECT_FALSE(Tree->EditNode(Nodes[0], 0)) << C.Name;
        EXPECT_FALSE(Tree->IsEditing()) << C.Name;
        // The empty log shows each refusal comes before OnCreateEditor, so no editor is asked for
        // or prepared.
        EXPECT_EQ(Log, std::vector<std::string>{}) << C.Name;
        // The handler never ran, so Keep still holds the link. Resetting it frees the link here,
        // and its "freed" entry is cleared with the log.
        Keep.Reset();
        Log.clear();
    }
}

TEST_F(EditingTest, EditNodeChecksItsArguments)
{
    EXPECT_TREE_ASSERTION(Tree->EditNode(nullptr, 0), "Node must not be nil.");
    // Only columns 0 and 1 exist, so 2 is out of range; InvalidColumn is rejected with the same
    // message.
    EXPECT_TREE_ASSERTION(Tree->EditNode(Nodes[0], 2), "Column must be a valid column index (-1 if no header is shown).");
    EXPECT_TREE_ASSERTION(Tree->EditNode(Nodes[0], InvalidColumn),
                          "Column must be a valid column index (-1 if no header is shown).");
}

TEST_F(EditingTest, WithoutAHandlerTheStringTreeUsesItsOwnEditorAndAHandlerMustGiveOne)
{
    // With no OnCreateEditor, the string tree creates its own string edit link, and that link's
    // edit shows the cell text "Alpha".
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    ASSERT_NE(Edit(), nullptr);
    EXPECT_TRUE(Edit()->Visible());
    EXPECT_EQ(Edit()->Text(), "Alpha");
    EXPECT_TRUE(Tree->CancelEditNode());

    int Asked = 0;
    // This handler leaves EditLink empty. EditNode then raises EDataTreeError with help context
    // 2000 instead of editing, and it keeps no link afterwards.
    Tree->OnCreateEditor = [&](TBaseDataTree*, PDataNode, TColumnIndex, TInterfacePtr<IDTEditLink>&) { ++Asked; };
    try {
        Tree->EditNode(Nodes[0], 0);
        ADD_FAILURE() << "no error";
    } catch (const EDataTreeError& E) {
        EXPECT_EQ(E.Message(), "Edit link must not be nil.");
        EXPECT_EQ(E.HelpContext(), 2000);
    }
    EXPECT_EQ(Asked, 1);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Tree->FEditLink.Get(), nullptr);
}

TEST(DataTreeEditing, AnotherTreeRaisesWhenTheHandlerGivesNoEditor)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toEditable});
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    // Without a handler there is nothing to edit with, and that is no error.
    EXPECT_FALSE(Tree->EditNode(Node, NoColumn));
    Tree->OnCreateEditor = [](TBaseDataTree*, PDataNode, TColumnIndex, TInterfacePtr<IDTEditLink>&) {};
    try {
        Tree->EditNode(Node, NoColumn);
        ADD_FAILURE() << "no error";
    } catch (const EDataTreeError& E) {
        EXPECT_EQ(E.Message(), "Edit link must not be nil.");
        EXPECT_EQ(E.HelpContext(), 2000);
    }
    EXPECT_FALSE(Tree->IsEditing());
}

TEST(DataTreeEditing, TheDefaultEditorRefusesAnotherTreeAndLetsGoOfItsLink)
{
    TFormPtr Form = MakeHostForm();
    TTestTree* Tree = PlaceTree(Form.get());
    PDataNode Node = Tree->AddChild(nullptr, IdData(1));
    auto* Link = New<TStringEditLink>();
    TInterfacePtr<IDTEditLink> Held(Link);
    // The two references are Held and the one the link's own edit keeps, as the failure message
    // says.
    EXPECT_EQ(Link->RefCount(), 2) << "the link and its edit";
    // This tree is not a string tree, so the string link refuses it. On refusal it drops the
    // reference its edit held, leaving only Held.
    EXPECT_FALSE(Link->PrepareEdit(Tree, Node, NoColumn));
    EXPECT_EQ(Link->RefCount(), 1);
}

TEST_F(EditingTest, AHandlerThatFailsStopsTheEdit)
{
    Tree->OnCreateEditor = [](TBaseDataTree*, PDataNode, TColumnIndex, TInterfacePtr<IDTEditLink>&) {
        // An exception from the handler leaves EditNode unchanged, and no link is kept or edit
        // started.
        throw EInvalidOperation("No editor for this cell");
    };
    EXPECT_THROW(Tree->EditNode(Nodes[0], 0), EInvalidOperation);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Tree->FEditLink.Get(), nullptr);
}

TEST_F(EditingTest, EnterStoresTheTypedTextThroughOnNewText)
{
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    TDTEdit* Target = Edit();
    ASSERT_NE(Target, nullptr);
    Type(Target, "Gamma");
    EXPECT_TRUE(Tree->IsEditing());
    // Enter in the built-in editor ends the edit. The expected "1/0:Gamma" rather than
    // "AlphaGamma" shows the typing replaced the shown text.
    PressKey(Target->Handle(), VK_RETURN);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(NewTexts, std::vector<std::string>{"1/0:Gamma"});
    EXPECT_EQ(Events, std::vector<std::string>{"edited 1/0"});
    // The edit is hidden at once, but it leaves the tree only after the pending messages are
    // processed.
    EXPECT_FALSE(Target->Visible());
    Application->ProcessMessages();
    EXPECT_EQ(EditsOnTree(), 0);
}

TEST_F(EditingTest, AStoreThatFailsKeepsTheEditorForAnotherTry)
{
    bool Fail = true;
    // While Fail is set, storing throws before anything is recorded, so a failed store leaves
    // NewTexts untouched.
    Tree->OnNewText = [&](TBaseDataTree*, PDataNode Node, TColumnIndex Column, const std::wstring& Text) {
        if (Fail)
            throw EInvalidOperation("Not stored");
        NewTexts.push_back(std::to_string(IdOf(Tree, Node)) + "/" + std::to_string(Column) + ":" + WideToAnsi(Text));
    };
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    Type(Edit(), "Gamma");
    // The exception leaves EndEditNode, yet the edit keeps running with its editor shown and no
    // OnEdited. Clearing Fail and ending again then stores the same typed text.
    EXPECT_THROW(Tree->EndEditNode(), EInvalidOperation);
    EXPECT_TRUE(Tree->IsEditing());
    ASSERT_NE(Edit(), nullptr);
    EXPECT_TRUE(Edit()->Visible());
    EXPECT_TRUE(Events.empty());

    Fail = false;
    EXPECT_TRUE(Tree->EndEditNode());
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(NewTexts, std::vector<std::string>{"1/0:Gamma"});
    EXPECT_EQ(Events, std::vector<std::string>{"edited 1/0"});
}

TEST_F(EditingTest, EnterWithoutTypingStoresNothing)
{
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    PressKey(Edit()->Handle(), VK_RETURN);
    EXPECT_FALSE(Tree->IsEditing());
    // Unchanged text fires no OnNewText, but OnEdited is still reported.
    EXPECT_TRUE(NewTexts.empty());
    EXPECT_EQ(Events, std::vector<std::string>{"edited 1/0"});
}

TEST_F(EditingTest, EscapeCancelsTheEdit)
{
    ASSERT_TRUE(Tree->EditNode(Nodes[1], 1));
    TDTEdit* Target = Edit();
    Type(Target, "Lost");
    // Escape throws away "Lost": nothing is stored and only the cancel, for column 1, is reported.
    PressKey(Target->Handle(), VK_ESCAPE);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_TRUE(NewTexts.empty());
    EXPECT_EQ(Events, std::vector<std::string>{"cancelled 1"});
    Application->ProcessMessages();
    EXPECT_EQ(EditsOnTree(), 0);
}

TEST_F(EditingTest, LosingTheFocusEndsTheEditOrCancelsIt)
{
    struct TCase {
        bool AutoAccept;
        std::vector<std::string> Stored;
        std::vector<std::string> Events;
    };
    const TCase Cases[] = {
        {true, {"1/0:Kept"}, {"edited 1/0"}},
        {false, {}, {"cancelled 0"}},
    };
    for (const TCase& C : Cases) {
        // The string option is switched on or off in each case, because the tree is shared by both
        // cases.
        TDTStringOptions Options = Tree->TreeOptions()->StringOptions();
        if (C.AutoAccept)
            Options.Include(toAutoAcceptEditChange);
        else
            Options.Exclude(toAutoAcceptEditChange);
        Tree->TreeOptions()->SetStringOptions(Options);
        NewTexts.clear();
        Events.clear();
        ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
        TDTEdit* Target = Edit();
        Type(Target, "Kept");
        // Losing focus stores and ends the edit when toAutoAcceptEditChange is set, and cancels it
        // when it is not.
        SendMessageA(Target->Handle(), WM_KILLFOCUS, 0, 0);
        EXPECT_FALSE(Tree->IsEditing()) << C.AutoAccept;
        EXPECT_EQ(NewTexts, C.Stored) << C.AutoAccept;
        EXPECT_EQ(Events, C.Events) << C.AutoAccept;
    }
}

// The end and the cancel of an edit are reported to the caller's code: a handler may free the
// tree's form, and with it the tree and its editor, which are then touched no more.
TEST_F(EditingTest, ATreeFreedByTheReportOfItsEndedOrCancelledEditIsNotUsedAfterwards)
{
    enum TEnd : uint8_t { ByEnter, ByEscape, ByFocusLost, ByClick, ByDoubleClick };
    const std::pair<const char*, TEnd> Cases[] = {{"Enter", ByEnter},
                                                  {"Escape", ByEscape},
                                                  {"the focus lost", ByFocusLost},
                                                  {"a click into the tree", ByClick},
                                                  {"a double click into the tree", ByDoubleClick}};
    for (const auto& [Name, End] : Cases) {
        SCOPED_TRACE(Name);
        // A fresh tree on a fresh form for each way.
        SetUp();
        TDTStringOptions Options = Tree->TreeOptions()->StringOptions();
        // Auto-accept is on, so losing focus and clicking into the tree end the edit and report
        // OnEdited rather than a cancel.
        Options.Include(toAutoAcceptEditChange);
        Tree->TreeOptions()->SetStringOptions(Options);
        ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
        TDTEdit* Target = Edit();
        ASSERT_NE(Target, nullptr);
        HWND Wnd = Target->Handle();
        HWND TreeWnd = Tree->Handle();
        // The target row and the edit's handle are taken before any handler can free the tree. The
        // click lands 5 pixels inside Nodes[2]'s row, halfway down.
        const TRect Row = Tree->GetDisplayRect(Nodes[2], NoColumn, false);
        const LPARAM OnRow = MAKELPARAM(Row.Left + 5, (Row.Top + Row.Bottom) / 2);
        // Ownership of the form passes to Host so the freeing handler can destroy it. The later
        // null check expects the handler to clear Host.
        TForm* Host = Form.release();
        {
            TFreedMemoryWatch Watch;
            // Escape reports through OnEditCancelled; every other way reports through OnEdited, so
            // the freeing handler goes on the one that fires.
            if (End == ByEscape)
                Tree->OnEditCancelled = FreeingHandler(Host);
            else
                Tree->OnEdited = FreeingHandler(Host);
            switch (End) {
            case ByFocusLost: SendMessageA(Wnd, WM_KILLFOCUS, 0, 0); break;
            case ByClick: SendMessageA(TreeWnd, WM_LBUTTONDOWN, MK_LBUTTON, OnRow); break;
            case ByDoubleClick: SendMessageA(TreeWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, OnRow); break;
            default: PressKey(Wnd, End == ByEnter ? VK_RETURN : VK_ESCAPE);
            }
        }
        EXPECT_EQ(Host, nullptr);
    }
}

// The editor fits its width to its text once the text changed, and repaints the row it
// leaves: finding that row asks the caller for the heights of the rows above it, and a
// handler that frees the tree, or its form, frees the editor with it, which then goes no
// further.
TEST_F(EditingTest, ATreeFreedWhileItsEditorFitsItsTextIsNotUsedAfterwards)
{
    for (const bool FreesTheForm : {false, true}) {
        SCOPED_TRACE(FreesTheForm ? "frees the form" : "frees the tree");
        SetUp();
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        // Variable node heights make the tree ask OnMeasureItem for row heights while it locates
        // the edited row.
        Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
        ASSERT_TRUE(Tree->EditNode(Nodes[2], 0));
        TDTEdit* Target = Edit();
        ASSERT_NE(Target, nullptr);
        // The first row's height is asked again when the edited row is found; no paint
        // asks it before.
        Tree->InvalidateNode(Nodes[0]);
        ValidateRect(Tree->Handle(), nullptr);
        TForm* Host = Form.release();
        // The helper is given the tree pointer, the form and which of the two to free. The later
        // checks expect it to null Tree, and Host too when the form is freed.
        TTreeFreeing<TTestStringTree> Freeing{Tree, Host, FreesTheForm};
        {
            TFreedMemoryWatch Watch;
            // Every height request runs the freeing helper; the expected Handled of 1 shows it is
            // reached once.
            Tree->OnMeasureItem = [F = &Freeing](auto&&...) { F->Run(); };
            // Typed over the whole text: the editor narrows.
            Target->SelectAll();
            Type(Target, "x");
            // Pumping messages lets the editor refit its width after the typed character; the
            // width change is what leads to the height request.
            Application->ProcessMessages();
        }
        EXPECT_EQ(Freeing.Handled, 1);
        EXPECT_EQ(Tree, nullptr);
        EXPECT_EQ(Host == nullptr, FreesTheForm);
        // When only the tree was freed, the form is still owned here and is freed now.
        FreeAndNil(Host);
    }
}

TEST_F(EditingTest, UpAndDownMoveTheCaretInASingleLineEditor)
{
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    TDTEdit* Target = Edit();
    // In a single-line editor, Down moves the caret one step right, from 2 to 3, and each Up moves
    // one step left, from 3 to 1. The keys never reach the tree, so focus and editing stay as they
    // were.
    Target->SetSelStart(2);
    PressKey(Target->Handle(), VK_DOWN);
    EXPECT_EQ(Target->SelStart(), 3);
    PressKey(Target->Handle(), VK_UP);
    PressKey(Target->Handle(), VK_UP);
    EXPECT_EQ(Target->SelStart(), 1);
    EXPECT_TRUE(Tree->IsEditing());
    EXPECT_EQ(Tree->FocusedNode(), Nodes[0]);
    Tree->CancelEditNode();
}

TEST_F(EditingTest, EnterBreaksTheLineOfAMultilineNodeAndCtrlEnterEnds)
{
    // Every node initialised from here on is marked multiline, including node 4 added next.
    Tree->OnInitNode = [](TBaseDataTree*, PDataNode, PDataNode, TDataNodeInitStates& States) {
        States.Include(ivsMultiline);
    };
    PDataNode Node = Tree->AddChild(nullptr, IdData(4));
    // A row 40 pixels high gives the editor room for more than one line, and the scroll-bar style
    // confirms it is a multiline edit.
    Tree->SetNodeHeight(Node, 40);
    ASSERT_TRUE(Tree->EditNode(Node, 0));
    TDTEdit* Target = Edit();
    ASSERT_TRUE(GetWindowLongPtrA(Target->Handle(), GWL_STYLE) & WS_VSCROLL);
    Type(Target, "a");
    // In a multiline editor, Enter plus its character inserts a line break instead of ending the
    // edit.
    PressKey(Target->Handle(), VK_RETURN);
    SendMessageA(Target->Handle(), WM_CHAR, '\r', 1);
    Type(Target, "b");
    EXPECT_TRUE(Tree->IsEditing());

    BYTE Keys[256] = {};
    GetKeyboardState(Keys);
    const BYTE Control = Keys[VK_CONTROL];
    // Setting the high bit of VK_CONTROL marks Ctrl as held for the next key. The saved state is
    // restored right after, so later tests do not see Ctrl held.
    Keys[VK_CONTROL] = 0x80;
    SetKeyboardState(Keys);
    PressKey(Target->Handle(), VK_RETURN);
    Keys[VK_CONTROL] = Control;
    SetKeyboardState(Keys);
    EXPECT_FALSE(Tree->IsEditing());
    // The stored text keeps the break as \r\n between the two typed characters.
    EXPECT_EQ(NewTexts, std::vector<std::string>{"4/0:a\r\nb"});
}

TEST_F(EditingTest, TheEditorIsAtLeastThirtyPixelsWideAndStaysInTheTree)
{
    // Column 1 is right-aligned for the second half of the test; column 0 keeps its alignment.
    Tree->Header()->Columns()->Items(1)->SetAlignment(taRightJustify);
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    TInterfacePtr<IDTEditLink> Link = Tree->FEditLink;
    struct TCase {
        TRect Given;
        TRect Expected;
    };
    // A width of 12 is widened to 30 keeping the left edge, a left edge of -10 is moved to 0, and
    // a right edge of 400 is cut back to 300.
    const TCase Cases[] = {
        {{40, 2, 52, 20}, {40, 2, 70, 20}},
        {{-10, 2, 60, 20}, {0, 2, 60, 20}},
        {{250, 2, 400, 20}, {250, 2, 300, 20}},
    };
    for (const TCase& C : Cases) {
        Link->SetBounds(C.Given);
        EXPECT_EQ(Link->GetBounds(), C.Expected);
    }
    Tree->CancelEditNode();

    // A right-aligned cell's editor grows to the left.
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 1));
    Tree->FEditLink->SetBounds(TRect{240, 2, 252, 20});
    // A 12-pixel rect at 240..252 is widened to 30 pixels by moving its left edge to 222, so the
    // right edge stays put.
    EXPECT_EQ(Tree->FEditLink->GetBounds(), (TRect{222, 2, 252, 20}));
    Tree->CancelEditNode();
}

TEST_F(EditingTest, TypingFitsTheEditorToItsText)
{
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    TDTEdit* Target = Edit();
    Type(Target, "A far longer caption than before");
    Application->ProcessMessages();
    // The fitted width is the text width plus a text margin on each side, capped so the editor
    // ends at the tree's client edge.
    const int Expected = TextWidthIn(Target->Font(), L"A far longer caption than before") + 2 * Tree->TextMargin();
    EXPECT_EQ(Target->Width(), std::min(Expected, Tree->ClientWidth() - Target->Left()));
    // Selecting all and typing one letter leaves a short text, so the width falls to the 30-pixel
    // minimum.
    SendMessageA(Target->Handle(), EM_SETSEL, 0, -1);
    Type(Target, "A");
    Application->ProcessMessages();
    EXPECT_EQ(Target->Width(), 30);
    Tree->CancelEditNode();
}

TEST_F(EditingTest, TheEditTimerStartsThePendingEdit)
{
    UseRecordingLink();
    Tree->SetFocusedNode(Nodes[2]);
    // This sets the pending state directly instead of clicking, so only the timer message starts
    // the edit.
    Tree->DoStateChange({tsEditPending});
    SendMessageA(Tree->Handle(), WM_TIMER, dtv::EditTimer, 0);
    EXPECT_FALSE(Tree->HasState(tsEditPending));
    EXPECT_TRUE(Tree->IsEditing());
    // The edit opens on the focused node, id 3, with column -1 passed to the handler.
    EXPECT_EQ(Log.front(), "create 3/-1");
    Tree->CancelEditNode();
}

TEST_F(EditingTest, ARunningEditIsCancelledWhenTheTreeGoes)
{
    UseRecordingLink();
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    // Destroying the form mid-edit cancels the link before releasing it, and the release is the
    // last thing logged.
    Form.reset();
    EXPECT_EQ(Log.back(), "freed");
    EXPECT_NE(std::find(Log.begin(), Log.end(), "CancelEdit"), Log.end());
}

TEST_F(EditingTest, TheDefaultEditorGoesWithItsTree)
{
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    Type(Edit(), "Typed");
    // The typed text is not stored when the tree goes, even after the posted messages have run.
    Form.reset();
    Application->ProcessMessages();
    EXPECT_TRUE(NewTexts.empty());
}

TEST_F(EditingTest, TheTreesOwnKeysAndANewFocusedColumnEndOrCancelTheEdit)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    // Extended focus lets focus move between columns, which the tab and column cases need.
    Options->SetSelectionOptions(Options->SelectionOptions() + TDTSelectionOptions{toExtendedFocus});
    const TDTMiscOptions Misc = Options->MiscOptions();
    // Builds an action that presses the given key on the tree window instead of on the editor.
    auto Key = [this](WPARAM K) { return [this, K] { PressKey(Tree->Handle(), K); }; };
    struct TCase {
        const char* Name;
        int Edited;  // index of the edited node
        std::function<void()> Act;
        std::vector<std::string> Log;
        std::vector<std::string> Events;
        int FocusedId;
        TColumnIndex FocusedColumn;
    };
    const std::vector<std::string> Ended{"EndEdit", "freed"};
    const std::vector<std::string> Cancelled{"CancelEdit", "freed"};
    // Each case lists the link calls, the reported events, and the focused node id and column
    // afterwards. Escape and column moves from arrows or code cancel; Down, Up and Tab end the
    // edit and store.
    const TCase Cases[] = {
        {"escape in the tree", 0, Key(VK_ESCAPE), Cancelled, {"cancelled 0"}, 1, 0},
        {"down", 0, Key(VK_DOWN), Ended, {"edited 1/0"}, 2, 0},
        {"up", 1, Key(VK_UP), Ended, {"edited 2/0"}, 1, 0},
        // The focus writer ends the edit before the cell moves.
        {"tab to the next cell", 0, Key(VK_TAB), Ended, {"edited 1/0"}, 1, 1},
        {"right to the next column of a grid",
         0,
         [&] {
             Options->SetMiscOptions(Misc + TDTMiscOptions{toGridExtensions});
             PressKey(Tree->Handle(), VK_RIGHT);
         },
         Cancelled,
         {"cancelled 0"},
         1,
         1},
        {"a new focused column from code", 0, [&] { Tree->SetFocusedColumn(1); }, Cancelled, {"cancelled 0"}, 1, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Grid extensions are switched on only inside the right-arrow case, so the options are
        // reset before every case.
        Options->SetMiscOptions(Misc);
        UseRecordingLink();
        ASSERT_TRUE(Tree->EditNode(Nodes[C.Edited], 0));
        Log.clear();
        Events.clear();
        C.Act();
        EXPECT_FALSE(Tree->IsEditing());
        EXPECT_EQ(Log, C.Log);
        EXPECT_EQ(Events, C.Events);
        EXPECT_EQ(IdOf(Tree, Tree->FocusedNode()), C.FocusedId);
        EXPECT_EQ(Tree->FocusedColumn(), C.FocusedColumn);
        // Each case starts again from column 0.
        Tree->SetFocusedColumn(0);
    }
}

TEST_F(EditingTest, AClickIntoTheTreeThatTheEditorRefusesToLeaveDoesNothingElse)
{
    Tree->TreeOptions()->SetSelectionOptions(Tree->TreeOptions()->SelectionOptions() +
                                             TDTSelectionOptions{toMultiSelect});
    auto Label = [this](int Index) {
        const TRect R = Tree->GetDisplayRect(Nodes[Index], 0, true);
        // Aims at the centre of the node's column-0 display rect with both flags set.
        return PointToLParam({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    };
    auto Press = [&](UINT Msg, int Index, WPARAM Keys) {
        // The held keys are combined with MK_LBUTTON for the press and sent alone with the
        // release.
        SendMessageA(Tree->Handle(), Msg, Keys | MK_LBUTTON, Label(Index));
        SendMessageA(Tree->Handle(), WM_LBUTTONUP, Keys, Label(Index));
    };
    struct TCase {
        const char* Name;
        UINT Msg;
        int Node;
        WPARAM Keys;
    };
    const TCase Cases[] = {
        {"click on another row", WM_LBUTTONDOWN, 2, 0},
        {"ctrl-click on another row", WM_LBUTTONDOWN, 2, MK_CONTROL},
        {"shift-click on another row", WM_LBUTTONDOWN, 2, MK_SHIFT},
        {"click on the edited row", WM_LBUTTONDOWN, 0, 0},
        {"double click on another row", WM_LBUTTONDBLCLK, 1, 0},
    };
    TRecordingLink* Link = UseRecordingLink();
    // The editor refuses to end, so every click below can only try to end the edit.
    Link->EndAnswer = false;
    ASSERT_TRUE(Tree->EditNode(Nodes[0], 0));
    Tree->SetSelected(Nodes[0], true);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Log.clear();
        Press(C.Msg, C.Node, C.Keys);
        // Each click only asks the editor to end. Focus, selection and the pending-edit state stay
        // as they were before the click.
        EXPECT_EQ(Log, std::vector<std::string>{"EndEdit"});
        EXPECT_TRUE(Tree->IsEditing());
        EXPECT_TRUE(Events.empty());
        EXPECT_EQ(Tree->FocusedNode(), Nodes[0]);
        EXPECT_EQ(Tree->GetSortedSelection(false), TNodeArray{Nodes[0]});
        EXPECT_FALSE(Tree->HasState(tsEditPending));
    }
    EXPECT_TRUE(Tree->CancelEditNode());
}

// Alpha, Beta (with Delta and Echo), Bravo, Charlie on a shown, editable tree: a second
// click on the selected node waits for the edit timer.
class PendingEditTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        AddNamedNodes();
        Tree->TreeOptions()->SetMiscOptions(Tree->TreeOptions()->MiscOptions() + TDTMiscOptions{toEditable});
        // The tests fire the timer themselves.
        Tree->SetEditDelay(600000);
        ShowForm();
    }

    void ArmEditOn(PDataNode Node)
    {
        // The first click focuses the node; the second, on an already selected node, arms the
        // pending edit.
        Click(OnLabel(Node));
        Click(OnLabel(Node));
    }
    void EditTimer() { SendMessageA(Tree->Handle(), WM_TIMER, dtv::EditTimer, 0); }
    // Stops the edit timer; true when it was running.
    bool EditTimerRan() { return KillTimer(Tree->Handle(), dtv::EditTimer) != FALSE; }
};

TEST_F(PendingEditTest, TheEditTimerOpensTheEditOnlyWhileItWaitsOnTheClickedCell)
{
    struct TCase {
        const char* Name;
        std::function<void()> Act;
        bool TimerRuns;
        bool Edits;
        int Focused;
    };
    // Each case gives whether the timer is still running after the action, whether firing it opens
    // an edit, and which node id has focus.
    const TCase Cases[] = {
        {"nothing meanwhile", [] {}, true, true, 1},
        {"down", [&] { Press(VK_DOWN); }, false, false, 2},
        {"end", [&] { Press(VK_END); }, false, false, 4},
        {"page down", [&] { Press(VK_NEXT); }, false, false, 4},
        {"the focus set from code", [&] { Tree->SetFocusedNode(Top[2]); }, false, false, 3},
        {"escape", [&] { Press(VK_ESCAPE); }, false, false, 1},
        {"the context menu", [&] { Tree->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree->Handle()), -1); },
         false, false, 1},
        {"the cell refused by then",
         [&] { Tree->OnEditing = [](TBaseDataTree*, PDataNode, TColumnIndex, bool& Allowed) { Allowed = false; }; },
         true, false, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Cases share one tree, so the refusing handler from the last case is cleared before each
        // arm.
        Tree->OnEditing = nullptr;
        ArmEditOn(Top[0]);
        ASSERT_TRUE(Tree->HasState(tsEditPending));
        C.Act();
        EXPECT_EQ(EditTimerRan(), C.TimerRuns);
        // The timer message is sent even when the timer was stopped, to show it opens nothing once
        // the pending state is gone.
        EditTimer();
        EXPECT_EQ(Tree->IsEditing(), C.Edits);
        EXPECT_FALSE(Tree->HasState(tsEditPending));
        EXPECT_EQ(FocusedId(), C.Focused);
        // Cancels any edit that opened and pumps messages, so its editor is gone before the next
        // case arms again.
        Tree->CancelEditNode();
        Application->ProcessMessages();
    }
}

// A grid of two columns whose focus moves from cell to cell: the edit a second click armed
// belongs to the cell it was on.
class GridPendingEditTest : public PendingEditTest {
protected:
    void SetUp() override
    {
        PendingEditTest::SetUp();
        AddColumns({120, 120});
        TCustomDataTreeOptions* Options = Tree->TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() + TDTMiscOptions{toGridExtensions});
        Options->SetSelectionOptions(Options->SelectionOptions() + TDTSelectionOptions{toExtendedFocus});
        // Column 1 gets a label on nodes 1 to 6, so a click on it can arm an edit there.
        for (int Id = 1; Id <= 6; ++Id)
            Texts[{Id, 1}] = L"Second";
    }

    void ArmEditOnCell(PDataNode Node, TColumnIndex Column)
    {
        // Two clicks on the label in the chosen column focus that cell and then arm the edit on
        // it.
        const TPoint Text = OnPart(Node, htOnItemLabel, Column);
        Click(Text);
        Click(Text);
    }
};

TEST_F(GridPendingEditTest, EveryMoveOfTheFocusedColumnLeavesThePendingEdit)
{
    TCustomDataTreeOptions* Options = Tree->TreeOptions();
    const TDTSelectionOptions Selection = Options->SelectionOptions();
    struct TCase {
        const char* Name;
        TColumnIndex Armed;
        std::function<void()> Act;
        TColumnIndex Focused;
    };
    // Each case gives the column the edit was armed on, the action that moves focus, and the
    // column focused afterwards. Switching extended focus off also moves focus to column 0.
    const TCase Cases[] = {
        {"home", 1, [&] { Press(VK_HOME); }, 0},
        {"end", 0, [&] { Press(VK_END); }, 1},
        {"left", 1, [&] { Press(VK_LEFT); }, 0},
        {"right", 0, [&] { Press(VK_RIGHT); }, 1},
        {"tab", 0, [&] { Press(VK_TAB); }, 1},
        {"extended focus switched off", 1,
         [&] { Options->SetSelectionOptions(Selection - TDTSelectionOptions{toExtendedFocus}); }, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Extended focus is restored before each case, because the last case turns it off.
        Options->SetSelectionOptions(Selection);
        ArmEditOnCell(Top[0], C.Armed);
        ASSERT_TRUE(Tree->HasState(tsEditPending));
        ASSERT_EQ(Tree->FocusedColumn(), C.Armed);
        C.Act();
        EXPECT_EQ(Tree->FocusedColumn(), C.Focused);
        EXPECT_FALSE(Tree->HasState(tsEditPending));
        EXPECT_FALSE(EditTimerRan());
        EditTimer();
        EXPECT_FALSE(Tree->IsEditing());
        // Focus stays on node id 1 throughout, so only the column change clears the pending edit.
        EXPECT_EQ(FocusedId(), 1);
        Tree->CancelEditNode();
    }
}
}
