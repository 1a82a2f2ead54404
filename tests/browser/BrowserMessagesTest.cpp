/*
 * Tests how the TTarnBrowser frame answers object messages: insertions placed among the shown
 * rows, deletions of rows, roots and owners, exchanges, sub-object refreshes, selection queries,
 * focus requests, a closed object system and update brackets. Messages arrive three ways:
 * announced by InsertSubObject or DeleteChild, broadcast through the hub, or handed straight to
 * the frame by Send, which returns the message's Result. Most tests build the fixture's tree, show
 * it as list or tree, act and compare Rows(). Looping tests rebuild the tree for each case and end
 * it with DropRoot.
 */
#include "browser/Browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/List.h"
#include "tarnobject/core/SConstants.h"
#include "tests/browser/BrowserFixture.h"

namespace {

// Adds helpers to BrowserFixture for inserting, sending messages, expanding rows and dropping the
// root between cases.
class BrowserMessagesTest : public BrowserFixture {
protected:
    // A new sub-object of Owner at Index, announced as the framework announces it.
    TTestItem* Insert(TTarnObject* Owner, int32_t Index, const std::string& Name)
    {
        TTestItem* X = MakeItem(Name);
        // The third argument announces the insertion; the test expects the inserted object back.
        EXPECT_EQ(Owner->InsertSubObject(X, Index, true), X);
        return X;
    }
    // Hands a message to the frame as the hub or the frame's window does.
    intptr_t Send(uint32_t Msg, TTarnObject* Obj, intptr_t WParam = 0, intptr_t Result = 0)
    {
        TObjMessage Message;
        Message.Msg = Msg;
        Message.Obj = Obj;
        Message.WParam = WParam;
        Message.Result = Result;
        static_cast<TObject*>(Browser)->Dispatch(Message);
        return Message.Result;
    }
    void Expand(TTarnObject* Obj) { Tree->SetExpanded(Browser->FindNode(Obj), true); }
    // Detaches the root before freeing it, so the browser never holds a freed root, and clears
    // Root so TearDown does not free it again.
    void DropRoot()
    {
        Browser->SetRootObject(nullptr);
        FreeObject(Root);
        Root = nullptr;
    }
};

// In list mode, with B hidden by the select hook, X must land among the remaining rows in
// sub-object order. For index 2 the sub-objects read A, B, X, C, so the rows read A, X, C; with B
// shown they read A, B, X, C.
TEST_F(BrowserMessagesTest, ANewRowTakesItsPlaceAmongTheRowsThatAreShown)
{
    struct TCase {
        int32_t Index;
        bool HideB;
        std::vector<std::string> Rows;
    };
    for (const TCase& Case : {TCase{0, true, {"X", "A", "C"}}, TCase{1, true, {"A", "X", "C"}},
                              TCase{2, true, {"A", "X", "C"}}, TCase{3, true, {"A", "C", "X"}},
                              TCase{2, false, {"A", "B", "X", "C"}}}) {
        BuildTree();
        // The hook refuses only B, and only in cases that hide it.
        Browser->SetSelectHook([this, &Case](TTarnObject* Obj, bool&, uint8_t&) { return !Case.HideB || Obj != B; });
        ShowList(false);
        Insert(Root, Case.Index, "X");
        std::vector<std::string> Names;
        for (TTarnObject* Obj : Rows())
            Names.push_back(Obj->GetDisplayName());
        EXPECT_EQ(Names, Case.Rows) << Case.Index << " " << Case.HideB;
        DropRoot();
    }
}

TEST_F(BrowserMessagesTest, AnObjectThatHasARowGetsNoSecondOne)
{
    BuildTree();
    ShowList(false);
    TTestItem* X = Insert(Root, 3, "X");
    // X already got its row from the announced insertion; a second announcement of it and one with
    // nullptr must add nothing.
    Broadcast(OM_IamInserted, X);
    Broadcast(OM_IamInserted, nullptr);
    EXPECT_EQ(Rows(), (std::vector<TTarnObject*>{A, B, C, X}));
}

// Inserting under B's collapsed row gives it a button; only with AutoExpand does B open so that X
// gets a row. A is never opened, so A1 has no row and inserting under it changes nothing.
TEST_F(BrowserMessagesTest, AChildOfACollapsedRowOpensItOnlyWithAutoExpand)
{
    for (bool AutoExpand : {false, true}) {
        BuildTree();
        Browser->SetAutoExpand(AutoExpand);
        ShowTree(false);
        PDataNode Row = Browser->FindNode(B);
        ASSERT_FALSE(Tree->HasChildren(Row));
        TTestItem* X = Insert(B, 0, "X");
        EXPECT_TRUE(Tree->HasChildren(Row)) << AutoExpand;
        EXPECT_EQ(Tree->Expanded(Row), AutoExpand);
        EXPECT_EQ(Browser->FindNode(X) != nullptr, AutoExpand);
        // Below a row that was never opened there is nothing to change.
        Insert(A1, 0, "Deep");
        EXPECT_EQ(Browser->FindNode(A1), nullptr);
        DropRoot();
    }
}

// A1 and A2 are siblings and A1a is A1's only child: deleting A1 focuses its next sibling A2,
// deleting the last child A2 focuses its previous sibling A1, and deleting A1a focuses its parent
// A1. The new focus must also be selected.
TEST_F(BrowserMessagesTest, DeletingTheFocusedRowFocusesItsNeighbourOrItsParent)
{
    struct TCase {
        std::string Deleted;
        std::string Focused;
    };
    for (const TCase& Case : {TCase{"A1", "A2"}, TCase{"A2", "A1"}, TCase{"A1a", "A1"}}) {
        BuildTree();
        ShowList(false);
        Expand(A);
        Expand(A1);
        TTarnObject* Target = Case.Deleted == "A1" ? A1 : Case.Deleted == "A2" ? A2 : A1a;
        TTarnObject* Owner = Target->Owner();
        Focus(Target);
        Owner->DeleteChild(Target, true);
        ASSERT_NE(Browser->FocusedObject(), nullptr) << Case.Deleted;
        EXPECT_EQ(Browser->FocusedObject()->GetDisplayName(), Case.Focused) << Case.Deleted;
        EXPECT_TRUE(Tree->Selected(Tree->FocusedNode()));
        DropRoot();
    }
}

TEST_F(BrowserMessagesTest, ARowIsDeletedInsideTheTreesUpdateBracket)
{
    struct TCase {
        const char* Name;
        bool Announced;  // the object announces its deletion; else its owner reports it gone
        bool Focused;
        std::vector<std::string> Events;
    };
    // The tree reports the focus moved once, when the row is gone and its neighbour focused.
    const TCase Cases[] = {
        {"announced, another row focused", true, false, {"begin", "free B", "end"}},
        {"announced, the row focused", true, true, {"begin", "free B", "change, C focused", "end"}},
        {"reported by the owner, another row focused", false, false, {"begin", "free B", "end"}},
        {"reported by the owner, the row focused", false, true, {"begin", "free B", "change, C focused", "end"}},
    };
    auto Name = [this](PDataNode Node) {
        TTarnObject* Obj = Node ? Browser->NodeObject(Node) : nullptr;
        return Obj ? Obj->GetStoredName() : std::string("-");
    };
    // Events are collected from the tree's update bracket, node freeing and focus change; on each
    // path B's node must be freed inside the bracket, and OnChange fires once, with C focused,
    // only when B had the focus.
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        BuildTree();
        ShowList(false);
        Paint();
        Focus(Case.Focused ? B : A);
        std::vector<std::string> Events;
        Tree->OnUpdating = [&Events](TBaseDataTree*, TDTUpdateState State) {
            if (State == usBegin || State == usEnd)
                Events.push_back(State == usBegin ? "begin" : "end");
        };
        Tree->OnFreeNode = [&](TBaseDataTree*, PDataNode Node) { Events.push_back("free " + Name(Node)); };
        Tree->OnChange = [&](TBaseDataTree*, PDataNode) {
            Events.push_back("change, " + Name(Tree->FocusedNode()) + " focused");
        };
        if (Case.Announced) {
            Root->DeleteChild(B, true);
        } else {
            // B leaves the list unannounced; the broadcast for its owner must drop its row, and B
            // is freed only afterwards.
            Root->SubObjects()->Delete(B);
            Broadcast(OM_SobjDeleted, Root);
            FreeObject(B);
        }
        // Cleared before DropRoot, so freeing the other rows adds no events.
        Tree->OnUpdating = nullptr;
        Tree->OnFreeNode = nullptr;
        Tree->OnChange = nullptr;
        EXPECT_EQ(Events, Case.Events);
        EXPECT_EQ(Rows(), (std::vector<TTarnObject*>{A, C}));
        DropRoot();
    }
}

TEST_F(BrowserMessagesTest, ARowWhoseLastChildIsGoneLosesItsButton)
{
    BuildTree();
    ShowTree(false);
    PDataNode Row = Browser->FindNode(A);
    A->DeleteChild(A1, true);
    // A keeps its button while A2 remains and loses it with its last child.
    EXPECT_TRUE(Tree->HasChildren(Row));
    A->DeleteChild(A2, true);
    EXPECT_FALSE(Tree->HasChildren(Row));
}

TEST_F(BrowserMessagesTest, AnnouncingTheDeletionOfTheRootOrItsOwnerEmptiesTheTree)
{
    // Root is "Outer", owner of the shown object. Case 0 announces Shown and case 1 its owner;
    // both must empty the tree and clear the root object. Case 2 announces Shown's child, which
    // must drop only that row and leave "Other".
    for (int Announced = 0; Announced < 3; ++Announced) {
        // Root is the owner of the shown object here.
        Root = MakeItem("Outer");
        TTestItem* Shown = MakeItem("Shown", Root);
        TTestItem* Child = MakeItem("Child", Shown);
        TTestItem* Other = MakeItem("Other", Shown);
        Browser->SetAsListView(false);
        Browser->SetRootObject(Shown);
        TTarnObject* X = Announced == 0 ? static_cast<TTarnObject*>(Shown) : Announced == 1 ? Root : Child;
        Broadcast(OM_SobjToBeDeleted, X);
        if (Announced < 2) {
            EXPECT_EQ(Browser->RootObject(), nullptr) << Announced;
            EXPECT_EQ(Tree->RootNodeCount(), 0u) << Announced;
        } else {
            EXPECT_EQ(Browser->RootObject(), Shown);
            EXPECT_EQ(Rows(Browser->FindNode(Shown)), std::vector<TTarnObject*>{Other});
        }
        DropRoot();
    }
}

TEST_F(BrowserMessagesTest, ReplacedSubObjectsKeepTheFocusedRowWhereItWas)
{
    Root = MakeItem("Root");
    std::vector<TTestItem*> Items;
    for (int I = 0; I < 40; ++I)
        Items.push_back(MakeItem("Item " + std::to_string(I), Root));
    ShowList(false);
    Paint();
    Focus(Items[25]);
    // Scrolls so the focused row sits partway down the client area; its top is recorded to compare
    // after the refresh.
    Tree->SetOffsetY(-300);
    const int Top = Tree->GetDisplayRect(Tree->FocusedNode(), NoColumn, false).Top;
    // Each insertion goes to index 0 unannounced, so "New 3" ends up first and only the
    // OM_SobjSubsdirty broadcast tells the browser. After it the 43 rows must keep Item 25 focused
    // at the same screen position.
    for (const char* Name : {"New 1", "New 2", "New 3"})
        Root->InsertSubObject(MakeItem(Name), 0, false);
    Broadcast(OM_SobjSubsdirty, Root);
    EXPECT_EQ(Rows().size(), 43u);
    EXPECT_EQ(Rows()[0]->GetDisplayName(), "New 3");
    EXPECT_EQ(Browser->FocusedObject(), Items[25]);
    EXPECT_EQ(Tree->GetDisplayRect(Tree->FocusedNode(), NoColumn, false).Top, Top);
}

TEST_F(BrowserMessagesTest, AnExchangedObjectTakesTheRowOfTheOldOne)
{
    BuildTree();
    TTestItem* Y = MakeItem("Y");
    TTestItem* Z = MakeItem("Z");
    MakeItem("Z1", Z);
    ShowTree(false);
    Focus(B);
    // WParam carries the new object; Y must take B's place among Root's rows and its focus.
    Broadcast(OM_SObjExchanged, B, reinterpret_cast<intptr_t>(Y));
    EXPECT_EQ(Rows(Browser->FindNode(Root)), (std::vector<TTarnObject*>{A, Y, C}));
    EXPECT_EQ(Browser->FocusedObject(), Y);

    // The root object's exchange shows the new object as the root.
    Broadcast(OM_SObjExchanged, Root, reinterpret_cast<intptr_t>(Z));
    EXPECT_EQ(Browser->RootObject(), Z);
    EXPECT_EQ(Rows(), std::vector<TTarnObject*>{Z});

    // A list keeps listing its root's sub-objects.
    Browser->SetAsListView(true);
    Browser->SetRootObject(Root);
    Broadcast(OM_SObjExchanged, C, reinterpret_cast<intptr_t>(Y));
    EXPECT_EQ(Rows(), (std::vector<TTarnObject*>{A, B, Y}));
    Broadcast(OM_SObjExchanged, Root, reinterpret_cast<intptr_t>(Z));
    EXPECT_EQ(Browser->RootObject(), Z);
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0]->GetDisplayName(), "Z1");

    // Y and Z were made without an owner, so the test frees them after detaching the browser's
    // root.
    Browser->SetRootObject(nullptr);
    FreeObject(Y);
    FreeObject(Z);
}

TEST_F(BrowserMessagesTest, TheSelectionIsAnsweredOnlyForTwoOrMoreRows)
{
    BuildTree();
    ShowList(false);
    Focus(A);
    // With one selected row and WParam 1 the frame answers 0, overwriting the preset 77.
    EXPECT_EQ(Send(OM_GetSelection, nullptr, 1, 77), 0);
    Tree->SetSelected(Browser->FindNode(C), true);
    Tree->SetSelected(Browser->FindNode(B), true);
    // With three rows and WParam 0 the frame leaves Result untouched.
    EXPECT_EQ(Send(OM_GetSelection, nullptr, 0, 77), 77);
    // WParam 1 returns a TList the caller frees, holding the rows in tree order A, B, C although
    // they were selected as A, C, B.
    auto* List = reinterpret_cast<TList*>(Send(OM_GetSelection, nullptr, 1));
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(List->Count(), 3);
    for (int I = 0; I < List->Count(); ++I)
        EXPECT_EQ(List->Items(I), (std::vector<void*>{A, B, C})[I]) << I;
    FreeObject(List);
}

TEST_F(BrowserMessagesTest, ANewObjectAndAFocusRequestSelectItsRow)
{
    BuildTree();
    ShowList(false);
    // OM_NewObject sent straight to the frame focuses C; a broadcast OM_FocusObject then moves the
    // focus to B and leaves only B selected.
    Send(OM_NewObject, nullptr, reinterpret_cast<intptr_t>(C));
    EXPECT_EQ(Browser->FocusedObject(), C);
    Broadcast(OM_FocusObject, B);
    EXPECT_EQ(Browser->FocusedObject(), B);
    EXPECT_EQ(Tree->SelectedCount(), 1u);
}

TEST_F(BrowserMessagesTest, WhileTheObjectSystemIsClosedNothingIsActedOn)
{
    BuildTree();
    ShowList(false);
    // While the system is closed, both the focus request and the root's deletion notice must be
    // ignored.
    ObjSystemClosed = true;
    Send(OM_FocusObject, B);
    Send(OM_SobjToBeDeleted, Root);
    ObjSystemClosed = false;
    EXPECT_EQ(Browser->FocusedObject(), nullptr);
    EXPECT_EQ(Browser->RootObject(), Root);
}

TEST_F(BrowserMessagesTest, UpdateMessagesNestWithTheTreesOwnBracket)
{
    BuildTree();
    ShowList(false);
    // OM_BeginUpdate opens one level of the tree's update bracket; the announced insertion inside
    // it must leave the count at 1, and OM_EndUpdate closes it with X as the first row.
    Broadcast(OM_BeginUpdate, nullptr);
    EXPECT_EQ(Tree->UpdateCount(), 1);
    TTestItem* X = Insert(Root, 0, "X");
    EXPECT_EQ(Tree->UpdateCount(), 1);
    Broadcast(OM_EndUpdate, nullptr);
    EXPECT_EQ(Tree->UpdateCount(), 0);
    EXPECT_EQ(Rows().front(), X);
}

}  // namespace
