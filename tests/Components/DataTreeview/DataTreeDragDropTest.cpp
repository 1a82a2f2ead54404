/*
 * Drives drag and drop between two string trees on a shown form in two ways: the toolkit's own
 * drag, through mouse messages, DragTo and DragDone, and OLE drags, through the IDropTarget and
 * IDropSource the drag manager answers for. Each SetUp builds a fresh form with trees A and B. The
 * tests check drop target nodes, drop modes, effects chosen from keys and offered effects, and
 * auto scroll and auto expand, timed by a fake clock, and what is moved, copied or deleted after a
 * drop. The platform's modal drag loop is answered by a ScriptedDialogs callback that plays the
 * target's side and returns the final effect. Several tests let a handler free a tree or its form
 * mid-drag, and watch freed memory so that the drag touches neither afterwards.
 */
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/DataTreeview/DataTreeDragManager.h"
#include "platform/ImageList.h"
#include "platform/core/Clock.h"
#include "platform/ui/DragDrop.h"
#include "tests/Components/DataTreeview/StringTreeFixture.h"
#include "tests/Components/DataTreeview/TreeStreamFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Makes protected members of TTestStringTree public, so the tests can call ExecuteOLEDrag,
// BuildDragImage and AllowedDragEffects and inspect FDragSelection.
class TDragTree : public TTestStringTree {
    TARN_CLASS(TDragTree, TTestStringTree)
public:
    using TTestStringTree::AllowedDragEffects;
    using TTestStringTree::BuildDragImage;
    using TTestStringTree::ExecuteOLEDrag;
    using TTestStringTree::FDragSelection;
    using TTestStringTree::TTestStringTree;
};

// Two string trees side by side on a shown form: A on the left with the nodes 1 to 4,
// B on the right with 11 to 14; every node's text is "Node <id>".
class DragTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = MakeHostForm(400, 200);
        A = Place(0);
        B = Place(200);
        // A's nodes get ids 1 to 4 and B's get 11 to 14, top level, so row 1 of B is node 12.
        NodesA = AddChildren(A, nullptr, 4, 1);
        NodesB = AddChildren(B, nullptr, 4, 11);
        // Showing the form, bringing it to the front and handling pending messages gives the trees
        // real screen places for ClientToScreen and hit tests.
        Form->Show();
        SetForegroundWindow(Form->Handle());
        Application->ProcessMessages();
    }

    TDragTree* Place(int Left)
    {
        auto* Tree = New<TDragTree>(Form.get());
        // Each node's data is one pointer in size.
        Tree->SetNodeDataSize(sizeof(void*));
        Tree->SetBorderStyle(bsNone);
        Tree->SetBounds(Left, 0, 200, Form->ClientHeight());
        Tree->SetParent(Form.get());
        Tree->HandleNeeded();
        // The drop test on another tree looks this name up with RegisterClipboardFormatA and finds
        // it among the offered formats.
        Tree->ClipboardFormats()->Add("Data Tree Data");
        StreamIds(Tree);
        Tree->OnGetText = [](TBaseDataTree* Sender, PDataNode Node, TColumnIndex, TDSTTextType, std::wstring& Text) {
            Text = L"Node " + std::to_wstring(IdOf(Sender, Node));
        };
        return Tree;
    }

    static TPoint OnLabel(TBaseDataTree* Tree, PDataNode Node)
    {
        const TRect R = Tree->GetDisplayRect(Node, NoColumn, true);
        // The point used to press, hover or drop "on" a node is the centre of the rectangle
        // GetDisplayRect answers for it.
        return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    static POINTL Screen(TBaseDataTree* Tree, TPoint Client)
    {
        const TPoint P = Tree->ClientToScreen(Client);
        return {P.X, P.Y};
    }
    static TOleRef<IDropTarget> TargetOf(TBaseDataTree* Tree)
    {
        IDropTarget* Target = nullptr;
        // The drag manager answers for IDropTarget, so the tests call DragEnter, DragOver and Drop
        // on it as the platform would.
        Tree->GetDragManager()->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&Target));
        return TOleRef<IDropTarget>(Target);
    }
    static TOleRef<IDataObject> DataOf(TBaseDataTree* Tree)
    {
        return TOleRef<IDataObject>(Tree->GetDragManager()->QueryDataObject());
    }
    static void Accept(TBaseDataTree* Tree)
    {
        // Accept and Refuse replace OnDragOver, so every position is accepted or refused whatever
        // the drag.
        Tree->OnDragOver = [](TBaseDataTree*, TObject*, TShiftState, TDragState, const TPoint&, TDropMode, DWORD&,
                              bool& Accepted) { Accepted = true; };
    }
    static void Refuse(TBaseDataTree* Tree)
    {
        Tree->OnDragOver = [](TBaseDataTree*, TObject*, TShiftState, TDragState, const TPoint&, TDropMode, DWORD&,
                              bool& Accepted) { Accepted = false; };
    }
    // B gets rows enough to scroll and auto scroll; answers a screen point in its bottom
    // zone, where the pointer is to rest.
    TPoint ReadyToScroll()
    {
        // Twenty more rows (ids 21 to 40) make B scrollable, and toAutoScroll lets a drag resting
        // near the edge scroll it.
        AddChildren(B, nullptr, 20, 21);
        TCustomDataTreeOptions* Options = B->TreeOptions();
        Options->SetAutoOptions(Options->AutoOptions() + TDTAutoOptions{toAutoScroll});
        // 4 pixels above B's bottom client edge.
        return B->ClientToScreen({100, B->ClientHeight() - 4});
    }
    static std::vector<int> ChildIds(TBaseDataTree* Tree, PDataNode Parent)
    {
        std::vector<int> Ids;
        // Walks only the direct children; a null parent gives the top-level nodes in order.
        for (PDataNode Node = Tree->GetFirstChild(Parent); Node; Node = Tree->GetNextSibling(Node))
            Ids.push_back(IdOf(Tree, Node));
        return Ids;
    }

    TFormPtr Form;
    TDragTree* A = nullptr;
    TDragTree* B = nullptr;
    std::vector<PDataNode> NodesA;
    std::vector<PDataNode> NodesB;
};

TEST_F(DragTest, AToolkitDragDropsOnTheNodeUnderThePointerInTheOtherTree)
{
    A->SetDragType(dtKit);
    A->SetDragMode(dmAutomatic);
    std::vector<TDragState> States;
    B->OnDragOver = [&](TBaseDataTree*, TObject* Source, TShiftState, TDragState State, const TPoint&, TDropMode,
                        DWORD&, bool& Accepted) {
        EXPECT_EQ(Source, A);
        States.push_back(State);
        Accepted = true;
    };
    int Drops = 0;
    B->OnDragDrop = [&](TBaseDataTree* Sender, TObject* Source, IDataObject* DataObject, const TFormatArray& Formats,
                        TShiftState, const TPoint& Pt, DWORD& Effect, TDropMode Mode) {
        ++Drops;
        EXPECT_EQ(Source, A);
        EXPECT_EQ(DataObject, nullptr);
        EXPECT_TRUE(Formats.empty());
        EXPECT_EQ(IdOf(Sender, Sender->DropTargetNode()), 12);
        EXPECT_EQ(Mode, dmOnNode);
        // No keys and a drag from another tree give copy.
        EXPECT_EQ(Effect, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(Pt, OnLabel(B, NodesB[1]));
    };

    const TPoint Press = OnLabel(A, NodesA[1]);
    // The press on node 2 sets tsKitDragPending; the 20-pixel move with the button down then
    // starts the toolkit drag.
    A->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Press));
    ASSERT_TRUE(A->HasState(tsKitDragPending));
    A->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({Press.X + 20, Press.Y}));
    ASSERT_NE(ActiveDragObject(), nullptr);

    const POINTL Over = Screen(B, OnLabel(B, NodesB[1]));
    DragTo({Over.x, Over.y});
    EXPECT_TRUE(B->HasState(tsKitDragging));
    EXPECT_EQ(IdOf(B, B->DropTargetNode()), 12);
    // DragDone(true) ends the drag with a drop, which runs B's OnDragDrop once.
    DragDone(true);

    EXPECT_EQ(Drops, 1);
    // One enter, one move and a leave at the drop: OnDragOver hears the end of the drag as well.
    EXPECT_EQ(States, (std::vector<TDragState>{dsDragEnter, dsDragMove, dsDragLeave}));
    EXPECT_EQ(B->DropTargetNode(), nullptr);
    EXPECT_FALSE(B->HasState(tsKitDragging));
    EXPECT_EQ(ActiveDragObject(), nullptr);
    // The release the drag took reached the tree that started it.
    EXPECT_FALSE(A->HasState(tsLeftButtonDown));
    EXPECT_FALSE(A->HasState(tsKitDragging));
    EXPECT_FALSE(A->HasState(tsKitDragPending));
}

// The drop handler of a toolkit drag may free the tree dropped on, which is then touched no
// more; the tree the drag started from still hears the drag end.
TEST_F(DragTest, ATreeFreedByItsToolkitDropHandlerIsNotUsedAfterwards)
{
    A->SetDragType(dtKit);
    A->SetDragMode(dmAutomatic);
    Accept(B);
    // B is expected to be null afterwards, so the handler frees B and clears the fixture's pointer
    // to it.
    B->OnDragDrop = FreeingHandler(B);
    const TPoint Press = OnLabel(A, NodesA[1]);
    A->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Press));
    A->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({Press.X + 20, Press.Y}));
    ASSERT_NE(ActiveDragObject(), nullptr);
    const POINTL Over = Screen(B, OnLabel(B, NodesB[1]));
    DragTo({Over.x, Over.y});
    {
        // The watch covers only DragDone, where the drop frees B.
        TFreedMemoryWatch Watch;
        DragDone(true);
    }
    EXPECT_EQ(B, nullptr);
    EXPECT_EQ(ActiveDragObject(), nullptr);
    // A, the tree the drag started from, still left its dragging state.
    EXPECT_FALSE(A->HasState(tsKitDragging));
}

// Where a drag over a tree points is asked of the caller: the row under it is measured, its
// images and text asked. A handler there may free the tree dropped on, or its
// form; the drag's step ends with it, touching neither.
TEST_F(DragTest, ATreeFreedByAHandlerAskedWhereADragPointsIsNotUsedAfterwards)
{
    using TArm = std::function<void(TDragTree*, TTreeFreeing<TDragTree>*)>;
    // Each entry arms one of B's events so that the handler runs the freeing.
    const std::pair<const char*, TArm> Events[] = {
        {"OnMeasureItem",
         [](TDragTree* T, TTreeFreeing<TDragTree>* F) {
             // Variable node height is switched on, so that OnMeasureItem is asked at all.
             T->TreeOptions()->SetMiscOptions(T->TreeOptions()->MiscOptions() + TDTMiscOptions{toVariableNodeHeight});
             T->OnMeasureItem = [F](auto&&...) { F->Run(); };
         }},
        {"OnGetImageIndex",
         [](TDragTree* T, TTreeFreeing<TDragTree>* F) { T->OnGetImageIndex = [F](auto&&...) { F->Run(); }; }},
        {"OnGetText", [](TDragTree* T, TTreeFreeing<TDragTree>* F) { T->OnGetText = [F](auto&&...) { F->Run(); }; }},
    };
    enum TOver : uint8_t { OLEEnter, OLEMove, KitMove };
    struct TStep {
        const char* Name;
        TOver Over;
        std::vector<std::string> Reaches;
        bool FormToo;
    };
    // Reaches lists the events each step is known to ask, and FormToo says whether freeing the
    // whole form is tried too; only the OLE steps do so.
    const TStep Steps[] = {
        {"an OLE drag entering", OLEEnter, {"OnMeasureItem", "OnGetImageIndex"}, true},
        {"an OLE drag moving on", OLEMove, {"OnMeasureItem", "OnGetImageIndex", "OnGetText"}, true},
        {"a toolkit drag moving on", KitMove, {"OnMeasureItem", "OnGetImageIndex"}, false},
    };
    std::unique_ptr<TImageList, TObjectDeleter> Images(New<TImageList>(nullptr));
    Images->SetSize(16, 16);
    for (const TStep& Step : Steps) {
        for (const auto& [EventName, Arm] : Events) {
            if (std::find(Step.Reaches.begin(), Step.Reaches.end(), EventName) == Step.Reaches.end())
                continue;
            for (const bool FreesTheForm : {false, true}) {
                if (FreesTheForm && !Step.FormToo)
                    continue;
                SCOPED_TRACE(std::string(Step.Name) + ", " + EventName +
                             (FreesTheForm ? ", frees the form" : ", frees the tree"));
                // A fresh pair of trees for each case; B gets a fifth row since it was shown,
                // left as it came, under the pointer.
                SetUp();
                Accept(B);
                B->SetImages(Images.get());
                B->AddChild(nullptr, IdData(15));
                // The point is 60 pixels in and 4 pixels into the fifth row; with a default height
                // of 18 it would be y 76, in the row spanning 72 to 89.
                const POINTL Over = Screen(B, {60, static_cast<int>(4 * B->DefaultNodeHeight() + 4)});
                TOleRef<IDataObject> Data = DataOf(A);
                TOleRef<IDropTarget> Target = TargetOf(B);
                DWORD Effect = DROPEFFECT_COPY;
                // For a moving OLE drag, the enter happens before the handler is armed, so the
                // freeing happens in DragOver.
                if (Step.Over == OLEMove)
                    Target->DragEnter(Data.Get(), 0, Over, &Effect);
                // The toolkit case starts a drag from A and moves over the point once, also before
                // arming.
                if (Step.Over == KitMove) {
                    A->SetDragType(dtKit);
                    A->SetDragMode(dmAutomatic);
                    const TPoint Press = OnLabel(A, NodesA[1]);
                    A->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Press));
                    A->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({Press.X + 20, Press.Y}));
                    ASSERT_NE(ActiveDragObject(), nullptr);
                    DragTo({Over.x, Over.y});
                }
                // The form leaves the fixture's unique pointer, so that a handler that frees it is
                // not followed by a second delete. TTreeFreeing nulls B and, when it frees the
                // form, Host.
                TForm* Host = Form.release();
                TTreeFreeing<TDragTree> Freeing{B, Host, FreesTheForm};
                {
                    TFreedMemoryWatch Watch;
                    Arm(B, &Freeing);
                    // Reset, because the enter in the OLEMove case may have changed Effect.
                    Effect = DROPEFFECT_COPY;
                    if (Step.Over == OLEEnter)
                        Target->DragEnter(Data.Get(), 0, Over, &Effect);
                    else if (Step.Over == OLEMove)
                        Target->DragOver(0, Over, &Effect);
                    else
                        DragTo({Over.x + 2, Over.y});
                }
                // The freeing ran exactly once, inside the watched step.
                EXPECT_EQ(Freeing.Handled, 1);
                EXPECT_EQ(B, nullptr);
                EXPECT_EQ(Host == nullptr, FreesTheForm);
                // The drag is ended after the tree is gone, which must also not touch it.
                if (Step.Over == KitMove)
                    DragDone(false);
                else
                    Target->DragLeave();
                // Hands back the form for the next SetUp, or null if it was freed.
                Form.reset(Host);
            }
        }
    }
}

TEST_F(DragTest, AToolkitDragThatScrollsATreeShowsWhetherTheTreeTakesTheDrop)
{
    // A fake clock starting at 1000 drives the delays; it is uninstalled at the end of the test.
    TFakeClock Clock{1000};
    SetClock(&Clock);
    const TPoint Over = ReadyToScroll();
    A->SetDragType(dtKit);
    A->SetDragMode(dmAutomatic);
    for (bool Accepting : {true, false}) {
        SCOPED_TRACE(Accepting ? "accepting" : "refusing");
        if (Accepting)
            Accept(B);
        else
            Refuse(B);
        // Each pass starts at the top, so a scroll shows as a negative OffsetY.
        B->SetOffsetY(0);
        const TPoint Press = OnLabel(A, NodesA[1]);
        // The cursor is placed to match the messages sent, here and again at the scroll point.
        Mouse->SetCursorPos(A->ClientToScreen(Press));
        A->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Press));
        A->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({Press.X + 20, Press.Y}));
        ASSERT_NE(ActiveDragObject(), nullptr);
        Mouse->SetCursorPos(Over);
        DragTo(Over);
        // After AutoScrollDelay, the second move over the bottom zone scrolls B.
        Clock.Advance(B->AutoScrollDelay());
        DragTo(Over);
        EXPECT_LT(B->OffsetY(), 0);
        // While scrolling, the cursor still shows acceptance (crDrag) or refusal (crNoDrop).
        EXPECT_EQ(GetCursor(), CursorHandle(Accepting ? crDrag : crNoDrop));
        DragDone(false);
    }
    SetClock(nullptr);
}

TEST_F(DragTest, AnOLEDragOverThatScrollsReportsTheScrollFlag)
{
    TFakeClock Clock{1000};
    SetClock(&Clock);
    const TPoint Over = ReadyToScroll();
    Mouse->SetCursorPos(Over);
    TOleRef<IDataObject> Data = DataOf(A);
    for (bool Accepting : {true, false}) {
        SCOPED_TRACE(Accepting ? "accepting" : "refusing");
        if (Accepting)
            Accept(B);
        else
            Refuse(B);
        B->SetOffsetY(0);
        TOleRef<IDropTarget> Target = TargetOf(B);
        DWORD Effect = DROPEFFECT_COPY;
        ASSERT_EQ(Target->DragEnter(Data.Get(), 0, {Over.X, Over.Y}, &Effect), S_OK);
        Effect = DROPEFFECT_COPY;
        ASSERT_EQ(Target->DragOver(0, {Over.X, Over.Y}, &Effect), S_OK);
        // Before the delay there is no scroll, so only acceptance decides the effect.
        EXPECT_EQ(Effect, Accepting ? static_cast<DWORD>(DROPEFFECT_COPY) : DROPEFFECT_NONE);
        Clock.Advance(B->AutoScrollDelay());
        Effect = DROPEFFECT_COPY;
        ASSERT_EQ(Target->DragOver(0, {Over.X, Over.Y}, &Effect), S_OK);
        EXPECT_LT(B->OffsetY(), 0);
        // DROPEFFECT_SCROLL is added to copy or to none in the DragOver that scrolled.
        EXPECT_EQ(Effect, (Accepting ? DROPEFFECT_COPY : DROPEFFECT_NONE) | DROPEFFECT_SCROLL);
        Target->DragLeave();
    }
    SetClock(nullptr);
}

TEST_F(DragTest, TheDragOperationsGiveTheEffectsAnOLEDragOffers)
{
    struct TCase {
        TDTDragOperations Operations;
        DWORD Expected;
    };
    const TCase Cases[] = {
        {{}, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK},
        {{doCopy}, DROPEFFECT_COPY},
        {{doMove}, DROPEFFECT_MOVE},
        {{doLink}, DROPEFFECT_LINK},
        {{doCopy, doMove}, DROPEFFECT_COPY | DROPEFFECT_MOVE},
        {{doMove, doLink}, DROPEFFECT_MOVE | DROPEFFECT_LINK},
    };
    // The default drag operations are copy and move.
    EXPECT_EQ(A->DragOperations(), (TDTDragOperations{doCopy, doMove}));
    for (const TCase& C : Cases) {
        // The set's bits name the case in a failure message.
        SCOPED_TRACE(C.Operations.Bits());
        A->SetDragOperations(C.Operations);
        EXPECT_EQ(A->AllowedDragEffects(), C.Expected);
    }
}

TEST_F(DragTest, AnOLEDragWhoseStartRaisesLeavesNoDragBehind)
{
    struct TCase {
        const char* Name;
        bool InStartDrag;
    };
    const TCase Cases[] = {{"OnStartDrag raises", true}, {"OnCreateDataObject raises", false}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Both handlers are cleared on each pass, so only the one being tested raises.
        A->OnStartDrag = nullptr;
        A->OnCreateDataObject = nullptr;
        if (C.InStartDrag)
            A->OnStartDrag = [](TObject*, TDragObject*&) { throw Exception("no drag"); };
        else
            A->OnCreateDataObject = [](TBaseDataTree*, IDataObject*&) { throw Exception("no data"); };
        A->SetFocusedNode(NodesA[2]);
        EXPECT_THROW(A->ExecuteOLEDrag(OnLabel(A, NodesA[2])), Exception);
        // A failed start clears tsOLEDragging and empties the drag selection.
        EXPECT_FALSE(A->HasState(tsOLEDragging));
        EXPECT_TRUE(A->FDragSelection.empty());
    }
}

// The dragged nodes' image is carried with its middle at the pointer, whichever way the form
// is laid out.
TEST(DragImage, TheNodesImageIsCentredOnThePointerInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TFormPtr Host = MakeHostForm(300, 200);
        // Laid out before the tree has a window, so that the window is placed in it.
        Host->HandleNeeded();
        if (Mirrored)
            LayOutWindowRightToLeft(Host->Handle());
        auto* Tree = New<TDragTree>(Host.get());
        Tree->SetNodeDataSize(sizeof(void*));
        Tree->SetBounds(20, 10, 200, 150);
        Tree->SetParent(Host.get());
        Tree->HandleNeeded();
        AddChildren(Tree, nullptr, 3, 1);
        Host->Show();
        // A point in the tree's client area, turned into a screen point below.
        const TPoint HotSpot{40, 12};
        Tree->BuildDragImage(HotSpot, nullptr);
        const TDTDragImage* Image = Tree->DragImage();
        ASSERT_NE(Image->Image(), nullptr);
        const TPoint Pointer = Tree->ClientToScreen(HotSpot);
        // ImagePosition is the image's top-left corner on the screen; adding half its width and
        // height gives its centre, which must be the pointer.
        EXPECT_EQ(Image->ImagePosition().X + Image->Image()->Width() / 2, Pointer.X);
        EXPECT_EQ(Image->ImagePosition().Y + Image->Image()->Height() / 2, Pointer.Y);
        Tree->DragImage()->EndDrag();
    }
}

// The dragged nodes' image shows them as the tree shows them on the screen, mirrored with the
// tree on a mirrored form.
TEST(DragImage, TheNodesImageShowsThemAsTheTreeDoesInEitherLayout)
{
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        TFormPtr Host = MakeHostForm(300, 200);
        Host->HandleNeeded();
        if (Mirrored)
            LayOutWindowRightToLeft(Host->Handle());
        auto* Tree = New<TDragTree>(Host.get());
        Tree->SetNodeDataSize(sizeof(void*));
        Tree->SetBorderStyle(bsNone);
        Tree->SetBounds(20, 10, 200, 150);
        Tree->SetParent(Host.get());
        Tree->HandleNeeded();
        const std::vector<PDataNode> Nodes = AddChildren(Tree, nullptr, 3, 1);
        Tree->SetSelected(Nodes[1], true);
        Host->Show();
        // The tree window's pixels as shown, taken before the drag image is built.
        const TPixels Shown = ScreenPixels(Tree->Handle(), TPrintArea::Window);
        const TRect Row = Tree->GetDisplayRect(Nodes[1], NoColumn, false, false);
        const TPoint HotSpot{40, (Row.Top + Row.Bottom) / 2};
        Tree->BuildDragImage(HotSpot, nullptr);
        TDTDragImage* Image = Tree->DragImage();
        ASSERT_NE(Image->Image(), nullptr);
        RECT Window{};
        GetWindowRect(Tree->Handle(), &Window);
        // The image's top-left corner relative to the tree window's top-left corner, so image
        // pixel (X, Y) is compared with shown pixel (Corner.X + X, Corner.Y + Y).
        const TPoint Corner{Image->ImagePosition().X - Window.left, Image->ImagePosition().Y - Window.top};
        // The selected row's pixels, the image's against the screen's at the same place.
        int Differing = 0;
        int Compared = 0;
        for (int Y = 0; Y < Image->Image()->Height(); ++Y) {
            const int ShownY = Corner.Y + Y;
            // Only image lines that fall inside the selected row are compared.
            if (ShownY < Row.Top || ShownY >= Row.Bottom)
                continue;
            const auto* Line = static_cast<const uint32_t*>(Image->Image()->ScanLine(Y));
            for (int X = 0; X < Image->Image()->Width(); ++X) {
                const int ShownX = Corner.X + X;
                if (ShownX < 0 || ShownX >= Shown.Width)
                    continue;
                ++Compared;
                // The top byte is masked off, so only the colour channels are compared.
                Differing += (Line[X] & 0xFFFFFF) != (Shown.At(ShownX, ShownY) & 0xFFFFFF) ? 1 : 0;
            }
        }
        // Requiring some comparisons keeps the test from passing when the image and the row do not
        // overlap.
        EXPECT_GT(Compared, 0);
        EXPECT_EQ(Differing, 0) << "of " << Compared;
        Image->EndDrag();
    }
}

TEST_F(DragTest, InReportModeOnlyTheMainColumnsLabelTakesADrop)
{
    struct TCase {
        const char* Name;
        bool ReportMode;
        int X;
        int Target;
    };
    // Two columns of 100 pixels; the main column is the first. Row 1 holds node 12.
    const TCase Cases[] = {
        {"report mode, main column's label", true, -1, 12},
        {"report mode, main column right of the label", true, 95, 0},
        {"report mode, second column", true, 150, 0},
        {"no report mode, second column", false, 150, 12},
    };
    // Two 100-pixel columns and a visible header, as the cases below assume.
    for (int I = 0; I < 2; ++I)
        B->Header()->Columns()->Add()->SetWidth(100);
    B->Header()->SetOptions(B->Header()->Options() + TDTHeaderOptions{hoVisible});
    Accept(B);
    TOleRef<IDataObject> Data = DataOf(A);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCustomDataTreeOptions* Options = B->TreeOptions();
        TDTMiscOptions Misc = Options->MiscOptions();
        if (C.ReportMode)
            Misc.Include(toReportMode);
        else
            Misc.Exclude(toReportMode);
        Options->SetMiscOptions(Misc);
        const TRect Row = B->GetDisplayRect(NodesB[1], NoColumn, false);
        // An X of -1 in the cases stands for the middle of node 12's label.
        const int X = C.X < 0 ? OnLabel(B, NodesB[1]).X : C.X;
        const POINTL Over = Screen(B, {X, (Row.Top + Row.Bottom) / 2});
        TOleRef<IDropTarget> Target = TargetOf(B);
        DWORD Effect = DROPEFFECT_COPY;
        ASSERT_EQ(Target->DragEnter(Data.Get(), 0, Over, &Effect), S_OK);
        Effect = DROPEFFECT_COPY;
        ASSERT_EQ(Target->DragOver(0, Over, &Effect), S_OK);
        // A Target of 0 in the cases means no node.
        EXPECT_EQ(IdOf(B, B->DropTargetNode()), C.Target);
        Target->DragLeave();
    }
}

TEST_F(DragTest, AnOLEDropOnAnotherTreeNamesTheSourceTreeAndItsFormats)
{
    A->SetSelected(NodesA[1], true);
    Accept(B);
    std::vector<TObject*> Sources;
    B->OnDragDrop = [&](TBaseDataTree* Sender, TObject* Source, IDataObject* DataObject, const TFormatArray& Formats,
                        TShiftState, const TPoint&, DWORD&, TDropMode Mode) {
        Sources.push_back(Source);
        // Registering the same name again gives the same format id that Place registered.
        const UINT TreeData = RegisterClipboardFormatA("Data Tree Data");
        EXPECT_NE(std::find(Formats.begin(), Formats.end(), TreeData), Formats.end());
        EXPECT_EQ(Mode, dmOnNode);
        // Copies A's dragged data after node 12, giving 11, 12, 2, 13, 14.
        Sender->ProcessOLEData(static_cast<TBaseDataTree*>(Source), DataObject, Sender->DropTargetNode(),
                               amInsertAfter, false);
    };

    TOleRef<IDataObject> Data = DataOf(A);
    TOleRef<IDropTarget> Target = TargetOf(B);
    const POINTL Over = Screen(B, OnLabel(B, NodesB[1]));
    DWORD Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(Target->DragEnter(Data.Get(), 0, Over, &Effect), S_OK);
    // Copy and move are offered, but a drag from another tree with no keys gets copy.
    EXPECT_EQ(Effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(B->GetDragManager()->SourceTree(), A);
    EXPECT_TRUE(B->GetDragManager()->IsDropTargetNow());
    Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(Target->DragOver(0, Over, &Effect), S_OK);
    EXPECT_EQ(IdOf(B, B->DropTargetNode()), 12);
    Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(Target->Drop(Data.Get(), 0, Over, &Effect), S_OK);

    EXPECT_EQ(Sources, std::vector<TObject*>{A});
    EXPECT_EQ(ChildIds(B, nullptr), (std::vector<int>{11, 12, 2, 13, 14}));
    // A keeps all its nodes, since the drop copied.
    EXPECT_EQ(ChildIds(A, nullptr), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(B->DropTargetNode(), nullptr);
    EXPECT_FALSE(B->GetDragManager()->IsDropTargetNow());
}

TEST_F(DragTest, WithoutAnOnDragOverHandlerEveryDropIsRefused)
{
    int Drops = 0;
    B->OnDragDrop = [&](TBaseDataTree*, TObject*, IDataObject*, const TFormatArray&, TShiftState, const TPoint&,
                        DWORD&, TDropMode) { ++Drops; };
    TOleRef<IDataObject> Data = DataOf(A);
    TOleRef<IDropTarget> Target = TargetOf(B);
    const POINTL Over = Screen(B, OnLabel(B, NodesB[0]));
    DWORD Effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target->DragEnter(Data.Get(), 0, Over, &Effect), S_OK);
    // With no OnDragOver handler the effect is none, Drop answers E_FAIL, and OnDragDrop is never
    // run.
    EXPECT_EQ(Effect, static_cast<DWORD>(DROPEFFECT_NONE));
    Effect = DROPEFFECT_COPY;
    EXPECT_EQ(Target->Drop(Data.Get(), 0, Over, &Effect), E_FAIL);
    EXPECT_EQ(Drops, 0);
    EXPECT_EQ(B->DropTargetNode(), nullptr);
}

TEST_F(DragTest, TheKeysChooseTheEffect)
{
    struct TCase {
        const char* Name;
        bool SameTree;
        DWORD Keys;
        DWORD Allowed;
        DWORD Expected;
    };
    const DWORD All = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const DWORD CopyMove = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Inside one tree, no key moves, ctrl copies, and ctrl+shift or alt links when link is
    // offered, falling back to move otherwise. From another tree, no key copies and shift moves.
    // When only move is offered, move is taken.
    const TCase Cases[] = {
        {"inside, no key", true, 0, CopyMove, DROPEFFECT_MOVE},
        {"inside, ctrl", true, MK_CONTROL, CopyMove, DROPEFFECT_COPY},
        {"inside, shift", true, MK_SHIFT, CopyMove, DROPEFFECT_MOVE},
        {"inside, ctrl+shift", true, MK_CONTROL | MK_SHIFT, All, DROPEFFECT_LINK},
        {"inside, ctrl+shift, no link offered", true, MK_CONTROL | MK_SHIFT, CopyMove, DROPEFFECT_MOVE},
        {"inside, alt", true, MK_ALT, All, DROPEFFECT_LINK},
        {"other tree, no key", false, 0, CopyMove, DROPEFFECT_COPY},
        {"other tree, shift", false, MK_SHIFT, CopyMove, DROPEFFECT_MOVE},
        {"move only", false, 0, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
    };
    Accept(A);
    TOleRef<IDataObject> Data = DataOf(B);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The drag manager names as source the tree whose data object is dragged: A's own or B's.
        TBaseDataTree* Source = C.SameTree ? static_cast<TBaseDataTree*>(A) : B;
        TOleRef<IDataObject> Dragged = C.SameTree ? DataOf(A) : Data;
        TOleRef<IDropTarget> Target = TargetOf(A);
        const POINTL Over = Screen(A, OnLabel(A, NodesA[2]));
        DWORD Effect = C.Allowed;
        ASSERT_EQ(Target->DragEnter(Dragged.Get(), C.Keys, Over, &Effect), S_OK);
        EXPECT_EQ(A->GetDragManager()->SourceTree(), Source);
        Effect = C.Allowed;
        ASSERT_EQ(Target->DragOver(C.Keys, Over, &Effect), S_OK);
        EXPECT_EQ(Effect, C.Expected);
        EXPECT_EQ(Target->DragLeave(), S_OK);
        // DragLeave clears the drop target node.
        EXPECT_EQ(A->DropTargetNode(), nullptr);
    }
}

TEST_F(DragTest, TheDropModeFollowsThePointerOverTheRow)
{
    struct TCase {
        const char* Name;
        bool Dropmark;
        int Row;
        int X;       // -1: the label's middle
        int YInRow;  // from the row's top
        TDropMode Expected;
        int Target;
    };
    // Row 1 is node 12. In the upper part of the row right of the label the mode is dmAbove, in
    // the lower part dmBelow, and without the drop mark dmOnNode. Row 5 lies below B's four rows.
    const TCase Cases[] = {
        {"on the label", true, 1, -1, 9, dmOnNode, 12},
        {"right of the label, upper half", true, 1, 190, 3, dmAbove, 12},
        {"right of the label, lower half", true, 1, 190, 15, dmBelow, 12},
        {"without the drop mark", false, 1, 190, 3, dmOnNode, 12},
        {"below every row", true, 5, 100, 9, dmNowhere, 0},
    };
    std::vector<TDropMode> Modes;
    B->OnDragOver = [&](TBaseDataTree*, TObject*, TShiftState, TDragState State, const TPoint&, TDropMode Mode, DWORD&,
                        bool& Accepted) {
        if (State == dsDragMove)
            Modes.push_back(Mode);
        Accepted = true;
    };
    TOleRef<IDataObject> Data = DataOf(A);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCustomDataTreeOptions* Options = B->TreeOptions();
        TDTPaintOptions Paint = Options->PaintOptions();
        if (C.Dropmark)
            Paint.Include(toShowDropmark);
        else
            Paint.Exclude(toShowDropmark);
        Options->SetPaintOptions(Paint);
        // Row tops are the row index times the default height; B has no visible header here.
        const int RowTop = C.Row * static_cast<int>(B->DefaultNodeHeight());
        const int X = C.X < 0 ? OnLabel(B, NodesB[1]).X : C.X;
        const POINTL Over = Screen(B, {X, RowTop + C.YInRow});
        TOleRef<IDropTarget> Target = TargetOf(B);
        Modes.clear();
        DWORD Effect = DROPEFFECT_COPY;
        ASSERT_EQ(Target->DragEnter(Data.Get(), 0, Over, &Effect), S_OK);
        Effect = DROPEFFECT_COPY;
        ASSERT_EQ(Target->DragOver(0, Over, &Effect), S_OK);
        // Only dsDragMove is recorded, so exactly one mode is expected per case.
        EXPECT_EQ(Modes, std::vector<TDropMode>{C.Expected});
        EXPECT_EQ(IdOf(B, B->DropTargetNode()), C.Target);
        Target->DragLeave();
    }
}

TEST_F(DragTest, AHoveredCollapsedNodeExpandsAfterTheDelay)
{
    TFakeClock Clock{1000};
    SetClock(&Clock);
    B->AddChild(NodesB[1], IdData(15));
    Accept(B);
    TOleRef<IDataObject> Data = DataOf(A);
    TOleRef<IDropTarget> Target = TargetOf(B);
    const POINTL Over = Screen(B, OnLabel(B, NodesB[1]));
    DWORD Effect = DROPEFFECT_COPY;
    // Entering over node 11 and then moving over node 12 starts the hover on 12, which has a child
    // and is collapsed.
    Target->DragEnter(Data.Get(), 0, Screen(B, OnLabel(B, NodesB[0])), &Effect);
    Effect = DROPEFFECT_COPY;
    Target->DragOver(0, Over, &Effect);
    ASSERT_EQ(IdOf(B, B->DropTargetNode()), 12);

    // One millisecond short of AutoExpandDelay, the timer message expands nothing.
    Clock.Advance(B->AutoExpandDelay() - 1);
    // The expand timer is fired by hand, since time comes only from the fake clock.
    B->Perform(WM_TIMER, dtv::ExpandTimer, 0);
    EXPECT_FALSE(B->Expanded(NodesB[1]));
    Clock.Advance(1);
    B->Perform(WM_TIMER, dtv::ExpandTimer, 0);
    EXPECT_TRUE(B->Expanded(NodesB[1]));

    // A drag that leaves before the delay expands nothing.
    const POINTL OverNext = Screen(B, OnLabel(B, NodesB[3]));
    // Node 14 gets a child, so that it could be expanded.
    B->AddChild(NodesB[3], IdData(16));
    Effect = DROPEFFECT_COPY;
    Target->DragOver(0, OverNext, &Effect);
    // Leaving before the delay has passed cancels the pending expand.
    Target->DragLeave();
    Clock.Advance(B->AutoExpandDelay());
    B->Perform(WM_TIMER, dtv::ExpandTimer, 0);
    EXPECT_FALSE(B->Expanded(NodesB[3]));
    SetClock(nullptr);
}

// An OLE drag of the nodes 1, 2 and 3 of A, dropped on node 4 of A itself: the drop moves
// node 1 under node 4 and deletes node 2; the drag loop answers Effect.
struct TMoveCase {
    const char* Name;
    DWORD Effect;
    bool AutoDelete;
    // The top-level ids A is expected to have after the drag.
    std::vector<int> TopLevel;
};

// Parameter names may hold only letters, digits and underscores, so "move without auto delete"
// becomes "move_without_auto_delete".
std::string MoveCaseName(const testing::TestParamInfo<TMoveCase>& Info)
{
    std::string Name = Info.param.Name;
    for (char& C : Name)
        if (!std::isalnum(static_cast<unsigned char>(C)))
            C = '_';
    return Name;
}

class OLEMoveTest : public DragTest, public testing::WithParamInterface<TMoveCase> {};

TEST_P(OLEMoveTest, OnlyNodesTheDropLeftInPlaceAreDeletedAfterAMove)
{
    const TMoveCase& Case = GetParam();
    TCustomDataTreeOptions* Options = A->TreeOptions();
    TDTAutoOptions Auto = Options->AutoOptions();
    if (Case.AutoDelete)
        Auto.Include(toAutoDeleteMovedNodes);
    else
        Auto.Exclude(toAutoDeleteMovedNodes);
    Options->SetAutoOptions(Auto);
    Options->SetSelectionOptions(Options->SelectionOptions() + TDTSelectionOptions{toMultiSelect});
    A->SetDragMode(dmAutomatic);
    for (int I = 0; I < 3; ++I)
        A->SetSelected(NodesA[I], true);
    A->SetFocusedNode(NodesA[0]);
    Accept(A);
    A->OnDragDrop = [&](TBaseDataTree* Sender, TObject* Source, IDataObject*, const TFormatArray&, TShiftState,
                        const TPoint&, DWORD& Effect, TDropMode) {
        EXPECT_EQ(Source, A);
        // Node 1 moves under node 4 and node 2 is deleted; node 3 stays where it was.
        Sender->MoveTo(NodesA[0], Sender->DropTargetNode(), amAddChildLast, false);
        Sender->DeleteNode(NodesA[1]);
        Effect = Case.Effect;
    };

    // Runs as the platform's drag loop: it checks the drag state, plays the target's side, and
    // returns the effect the loop ends with.
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        EXPECT_EQ(Form, A);
        EXPECT_TRUE(A->HasState(tsOLEDragging));
        EXPECT_EQ(A->FDragSelection.size(), 3u);
        IDropSource* Source = nullptr;
        A->GetDragManager()->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&Source));
        TOleRef<IDropSource> Held(Source);
        // With the button still held and no escape, the drag goes on (S_OK).
        EXPECT_EQ(Held->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);

        TOleRef<IDataObject> Data = DataOf(A);
        TOleRef<IDropTarget> Target = TargetOf(A);
        const POINTL Over = Screen(A, OnLabel(A, NodesA[3]));
        DWORD Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        Target->DragEnter(Data.Get(), MK_LBUTTON, Over, &Effect);
        Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        Target->DragOver(MK_LBUTTON, Over, &Effect);
        // With no button held, the source answers that the drop should happen.
        EXPECT_EQ(Held->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
        Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(Target->Drop(Data.Get(), 0, Over, &Effect), S_OK);
        return static_cast<int>(Case.Effect);
    });
    const TPoint Press = OnLabel(A, NodesA[0]);
    A->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Press));
    ASSERT_TRUE(A->HasState(tsOLEDragPending));
    // The 30-pixel move with the button down starts the OLE drag, which enters the scripted loop
    // before returning.
    A->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({Press.X, Press.Y + 30}));

    EXPECT_EQ(ScriptedDialogs().PendingAnswers(), 0u);
    // Only a move with auto delete removes node 3, the one dragged node the drop left in place,
    // giving {4}. A copy, or a move without auto delete, keeps {3, 4}.
    EXPECT_EQ(ChildIds(A, nullptr), Case.TopLevel);
    EXPECT_EQ(ChildIds(A, NodesA[3]), std::vector<int>{1});
    // After the moves and deletes the tree's links must still agree.
    EXPECT_TRUE(TreeIsConsistent(A));
    EXPECT_FALSE(A->HasState(tsOLEDragging));
    EXPECT_FALSE(A->HasState(tsLeftButtonDown));
    EXPECT_TRUE(A->FDragSelection.empty());
}

INSTANTIATE_TEST_SUITE_P(Effects, OLEMoveTest,
                         testing::Values(TMoveCase{"move", DROPEFFECT_MOVE, true, {4}},
                                         TMoveCase{"move without auto delete", DROPEFFECT_MOVE, false, {3, 4}},
                                         TMoveCase{"copy", DROPEFFECT_COPY, true, {3, 4}}),
                         MoveCaseName);

// The platform's drag loop handles messages, and the drop runs the target's handler: a
// handler there, a drop handler of the dragged tree itself or of another, or the drag's end,
// may free the dragged tree, which is then touched no more.
TEST_F(DragTest, ATreeFreedWhileItsNodesAreDraggedIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { ByLoopMessage, ByOtherTreesDrop, ByOwnDrop, ByEndDrag };
    const std::pair<const char*, TFreedBy> Cases[] = {{"a message handled in the drag loop", ByLoopMessage},
                                                      {"the drop handler of another tree", ByOtherTreesDrop},
                                                      {"its own drop handler", ByOwnDrop},
                                                      {"the drag's end", ByEndDrag}};
    // A is freed, and a new tree for each case takes its place on the left.
    FreeAndNil(A);
    Accept(B);
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TDragTree* Doomed = Place(0);
        const std::vector<PDataNode> Nodes = AddChildren(Doomed, nullptr, 4, 1);
        Doomed->SetDragMode(dmAutomatic);
        Accept(Doomed);
        B->OnDragDrop = nullptr;
        switch (FreedBy) {
        case ByLoopMessage: break;
        case ByOtherTreesDrop: B->OnDragDrop = FreeingHandler(Doomed); break;
        case ByOwnDrop: Doomed->OnDragDrop = FreeingHandler(Doomed); break;
        case ByEndDrag: Doomed->OnEndDrag = FreeingHandler(Doomed); break;
        }
        // The structured binding is copied by an init-capture, since such bindings cannot be
        // captured directly before C++20.
        ScriptedDialogs().AnswerShowModal([&, FreedBy = FreedBy](TObject*) {
            if (FreedBy == ByLoopMessage) {
                // Freed inside the loop, as a message handled there could free it.
                FreeAndNil(Doomed);
                return static_cast<int>(DROPEFFECT_MOVE);
            }
            TBaseDataTree* Onto = FreedBy == ByOwnDrop ? static_cast<TBaseDataTree*>(Doomed) : B;
            const POINTL Over = Screen(Onto, OnLabel(Onto, FreedBy == ByOwnDrop ? Nodes[3] : NodesB[1]));
            TOleRef<IDataObject> Data = DataOf(Doomed);
            TOleRef<IDropTarget> Target = TargetOf(Onto);
            DWORD Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            Target->DragEnter(Data.Get(), MK_LBUTTON, Over, &Effect);
            Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            Target->DragOver(MK_LBUTTON, Over, &Effect);
            Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            Target->Drop(Data.Get(), 0, Over, &Effect);
            return static_cast<int>(DROPEFFECT_MOVE);
        });
        // The handle is kept and messages are sent to it, since Doomed may be freed during the
        // calls and must not be used for them.
        HWND Wnd = Doomed->Handle();
        const TPoint Press = OnLabel(Doomed, Nodes[0]);
        {
            TFreedMemoryWatch Watch;
            SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Press));
            SendMessageA(Wnd, WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({Press.X, Press.Y + 30}));
        }
        EXPECT_EQ(ScriptedDialogs().PendingAnswers(), 0u);
        // Each case must end with the tree freed and its pointer nulled.
        EXPECT_EQ(Doomed, nullptr);
        // If a case failed to free it, the tree is freed here, so that the next case starts clean.
        if (Doomed)
            FreeAndNil(Doomed);
    }
}

// An OLE drag of the nodes 1 and 2 of A, dropped on node 12 of B, which copies them after
// it; the drag loop answers Effect.
class OLEMoveIntoAnotherTreeTest : public DragTest, public testing::WithParamInterface<TMoveCase> {};

TEST_P(OLEMoveIntoAnotherTreeTest, TheSourceLosesTheNodesOnlyAfterAMoveWithAutoDelete)
{
    const TMoveCase& Case = GetParam();
    TCustomDataTreeOptions* Options = A->TreeOptions();
    TDTAutoOptions Auto = Options->AutoOptions();
    if (Case.AutoDelete)
        Auto.Include(toAutoDeleteMovedNodes);
    else
        Auto.Exclude(toAutoDeleteMovedNodes);
    Options->SetAutoOptions(Auto);
    Options->SetSelectionOptions(Options->SelectionOptions() + TDTSelectionOptions{toMultiSelect});
    A->SetDragMode(dmAutomatic);
    A->SetSelected(NodesA[0], true);
    A->SetSelected(NodesA[1], true);
    A->SetFocusedNode(NodesA[0]);
    Accept(B);
    B->OnDragDrop = [&](TBaseDataTree* Sender, TObject* Source, IDataObject* DataObject, const TFormatArray&,
                        TShiftState, const TPoint&, DWORD& Effect, TDropMode) {
        EXPECT_EQ(Source, A);
        Sender->ProcessOLEData(static_cast<TBaseDataTree*>(Source), DataObject, Sender->DropTargetNode(), amInsertAfter,
                               false);
        Effect = Case.Effect;
    };

    ScriptedDialogs().AnswerShowModal([&](TObject*) {
        TOleRef<IDataObject> Data = DataOf(A);
        TOleRef<IDropTarget> Target = TargetOf(B);
        const POINTL Over = Screen(B, OnLabel(B, NodesB[1]));
        DWORD Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        Target->DragEnter(Data.Get(), MK_LBUTTON, Over, &Effect);
        Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // Shift in DragOver and Drop asks for a move of nodes from another tree.
        Target->DragOver(MK_LBUTTON | MK_SHIFT, Over, &Effect);
        Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(Target->Drop(Data.Get(), MK_SHIFT, Over, &Effect), S_OK);
        return static_cast<int>(Case.Effect);
    });
    const TPoint Press = OnLabel(A, NodesA[0]);
    A->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Press));
    A->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam({Press.X, Press.Y + 30}));

    EXPECT_EQ(ScriptedDialogs().PendingAnswers(), 0u);
    // B gets copies of nodes 1 and 2 after node 12, whatever the effect.
    EXPECT_EQ(ChildIds(B, nullptr), (std::vector<int>{11, 12, 1, 2, 13, 14}));
    // A loses nodes 1 and 2 only when the effect is move and toAutoDeleteMovedNodes is on, giving
    // {3, 4}.
    EXPECT_EQ(ChildIds(A, nullptr), Case.TopLevel);
    EXPECT_TRUE(TreeIsConsistent(A));
    EXPECT_FALSE(A->HasState(tsOLEDragging));
}

INSTANTIATE_TEST_SUITE_P(Effects, OLEMoveIntoAnotherTreeTest,
                         testing::Values(TMoveCase{"move", DROPEFFECT_MOVE, true, {3, 4}},
                                         TMoveCase{"move without auto delete", DROPEFFECT_MOVE, false, {1, 2, 3, 4}},
                                         TMoveCase{"copy", DROPEFFECT_COPY, true, {1, 2, 3, 4}}),
                         MoveCaseName);
}
