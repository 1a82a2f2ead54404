// A tree for tests with its protected members in reach, node ids kept as user data, and
// a check of the counters, heights and links every node keeps for its subtree.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/BaseDataTree.h"
#include "Components/DataTreeview/DataTreeHeader.h"
#include "Components/DataTreeview/DataTreeUtils.h"
#include "platform/Application.h"
#include "platform/ui/Forms.h"
#include "tests/Components/DataTreeview/TreePicture.h"

class TTestTree : public TBaseDataTree {
    TARN_CLASS(TTestTree, TBaseDataTree)
public:
    using TBaseDataTree::TBaseDataTree;

    using TBaseDataTree::AllocateInternalDataArea;
    using TBaseDataTree::ChangeCheckState;
    using TBaseDataTree::DoValidateCache;
    using TBaseDataTree::FCheckNode;
    using TBaseDataTree::FCurrentHotNode;
    using TBaseDataTree::FDragSelection;
    using TBaseDataTree::FDropTargetNode;
    using TBaseDataTree::FEditLink;
    using TBaseDataTree::FLastSearchNode;
    using TBaseDataTree::FPositionCache;
    using TBaseDataTree::GetCacheSize;
    using TBaseDataTree::HandleClickSelection;
    using TBaseDataTree::InternalAddToSelection;
    using TBaseDataTree::InternalRemoveFromSelection;
    using TBaseDataTree::PackArray;
    using TBaseDataTree::RedrawAroundDragImage;
    using TBaseDataTree::StructureChange;
    using TBaseDataTree::ToggleSelection;
    using TBaseDataTree::TotalInternalDataSize;

    void EnterEditing() { DoStateChange({tsEditing}); }
};

struct TTreeFree {
    void operator()(TBaseDataTree* Tree) const { Tree->Free(); }
};
using TTreePtr = std::unique_ptr<TTestTree, TTreeFree>;

// A tree without a window whose nodes hold one pointer-sized value each.
inline TTreePtr MakeTree()
{
    TTreePtr Tree(New<TTestTree>(nullptr));
    Tree->SetNodeDataSize(sizeof(void*));
    return Tree;
}

// Nodes are told apart by a small number kept as their user data.
inline void* IdData(int Id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(Id));
}

inline int IdOf(TBaseDataTree* Tree, PDataNode Node)
{
    if (!Node || Node == Tree->RootNode() || Tree->NodeDataSize() < static_cast<int>(sizeof(void*)))
        return 0;
    void* Value = nullptr;
    std::memcpy(&Value, Tree->GetNodeData(Node), sizeof(Value));
    return static_cast<int>(reinterpret_cast<intptr_t>(Value));
}

// Children with the ids First, First + 1 ... under Parent (nil: top level).
inline std::vector<PDataNode> AddChildren(TBaseDataTree* Tree, PDataNode Parent, int Count, int First)
{
    std::vector<PDataNode> Nodes;
    for (int I = 0; I < Count; ++I)
        Nodes.push_back(Tree->AddChild(Parent, IdData(First + I)));
    return Nodes;
}

// The ids of the nodes a walk visits, from Start while Step gives nodes.
inline std::vector<int> Walk(TBaseDataTree* Tree, PDataNode Start, const std::function<PDataNode(PDataNode)>& Step)
{
    std::vector<int> Ids;
    for (PDataNode Run = Start; Run; Run = Step(Run))
        Ids.push_back(IdOf(Tree, Run));
    return Ids;
}

namespace detail {
struct TSubtreeTotals {
    uint32_t Count;
    uint32_t Height;
};

inline TSubtreeTotals CheckSubtree(TBaseDataTree* Tree, PDataNode Node, bool OnVisiblePath, bool Reindexed,
                                   uint32_t& Visible, std::string& Errors)
{
    const bool Expanded = Node->States.Contains(nsExpanded);
    TSubtreeTotals Totals{1, Node->NodeHeight};
    uint32_t Index = 0;
    bool AnyVisible = false;
    PDataNode Previous = nullptr;
    for (PDataNode Child = Node->FirstChild; Child; Child = Child->NextSibling) {
        const std::string Where = " at child " + std::to_string(Index) + " of node " + std::to_string(IdOf(Tree, Node));
        if (Child->Parent != Node)
            Errors += "parent link" + Where + "\n";
        if (Child->PrevSibling != Previous)
            Errors += "previous link" + Where + "\n";
        if (Reindexed && Child->Index != Index)
            Errors += "index " + std::to_string(Child->Index) + Where + "\n";
        const bool ChildVisible = Child->States.Contains(nsVisible);
        AnyVisible = AnyVisible || ChildVisible;
        const bool Counted = OnVisiblePath && Expanded && ChildVisible;
        if (Counted)
            ++Visible;
        const TSubtreeTotals Sub = CheckSubtree(Tree, Child, Counted, Reindexed, Visible, Errors);
        Totals.Count += Sub.Count;
        if (Expanded && ChildVisible)
            Totals.Height += Sub.Height;
        Previous = Child;
        ++Index;
    }
    const std::string Name = "node " + std::to_string(IdOf(Tree, Node));
    if (Node->LastChild != Previous)
        Errors += "last child of " + Name + "\n";
    if (Node->ChildCount != Index)
        Errors += "child count " + std::to_string(Node->ChildCount) + " of " + Name + ", has " + std::to_string(Index) + "\n";
    if (Node->TotalCount != Totals.Count)
        Errors += "total count " + std::to_string(Node->TotalCount) + " of " + Name + ", expected " +
                  std::to_string(Totals.Count) + "\n";
    if (Node->TotalHeight != Totals.Height)
        Errors += "total height " + std::to_string(Node->TotalHeight) + " of " + Name + ", expected " +
                  std::to_string(Totals.Height) + "\n";
    if (Node != Tree->RootNode() && Node->States.Contains(nsAllChildrenHidden) != (Index > 0 && !AnyVisible))
        Errors += "all-children-hidden flag of " + Name + "\n";
    return Totals;
}
}

// The invariants of the node store: counters, heights, links, sibling numbers (unless a
// deletion left gaps on purpose), the all-children-hidden flag (never on a node without
// children) and the count of visible rows.
inline testing::AssertionResult TreeIsConsistent(TBaseDataTree* Tree, bool Reindexed = true)
{
    std::string Errors;
    uint32_t Visible = 0;
    detail::CheckSubtree(Tree, Tree->RootNode(), true, Reindexed, Visible, Errors);
    if (Tree->VisibleCount() != Visible)
        Errors += "visible count " + std::to_string(Tree->VisibleCount()) + ", expected " + std::to_string(Visible) + "\n";
    if (Errors.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << Errors;
}

// A shown form that gives trees a window.
struct TFormFree {
    void operator()(TForm* Form) const { Form->Free(); }
};
using TFormPtr = std::unique_ptr<TForm, TFormFree>;

inline TFormPtr MakeHostForm(int ClientWidth = 300, int ClientHeight = 200)
{
    TFormPtr Form(New<TForm>(Application));
    Form->SetBorderStyle(bsSingle);
    Form->SetBounds(40, 40, ClientWidth + 20, ClientHeight + 40);
    Form->SetClientSize(ClientWidth, ClientHeight);
    return Form;
}

// A tree with a window on Form, filling its client area.
inline TTestTree* PlaceTree(TForm* Form)
{
    auto* Tree = New<TTestTree>(Form);
    Tree->SetNodeDataSize(sizeof(void*));
    Tree->SetBorderStyle(bsNone);
    Tree->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    Tree->SetParent(Form);
    Tree->HandleNeeded();
    return Tree;
}

// Expectations on an assertion failure: its text and the unit's path.
#define EXPECT_TREE_ASSERTION(Statement, ExpectedText)                              \
    do {                                                                            \
        try {                                                                       \
            Statement;                                                              \
            ADD_FAILURE() << "no assertion failure";                                \
        } catch (const EAssertionFailed& E) {                                       \
            EXPECT_EQ(E.Text(), ExpectedText);                                      \
            EXPECT_EQ(E.Path(), DataTreesPath);                                     \
        }                                                                           \
    } while (false)

// Frees Tree, or Host (the tree with it) when FreesTheForm, clearing the pointers it went
// through, as a caller's handler that frees its tree or closes its form does.
template <class TTree>
void FreeTreeOrForm(TTree*& Tree, TForm*& Host, bool FreesTheForm)
{
    if (FreesTheForm) {
        Tree = nullptr;
        FreeAndNil(Host);
    } else {
        FreeAndNil(Tree);
    }
}

// What a caller's handler frees: the tree, or its form. It is reached through the test's own
// pointers, which it clears, so that the handler touches nothing of its own (the tree holds it)
// once it has freed; Handled counts the handlers that ran while the tree lived.
template <class TTree>
struct TTreeFreeing {
    TTree*& Tree;
    TForm*& Host;
    bool FreesTheForm = false;
    int Handled = 0;
    void Run()
    {
        if (!Tree)
            return;
        ++Handled;
        FreeTreeOrForm(Tree, Host, FreesTheForm);
    }
};
