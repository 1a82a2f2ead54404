/*
 * Tests the object browser's commands by driving its tree window: the context and drop popup
 * menus, wheel zoom, keys, Insert/Add/Delete, drags and drops. TCommandItem is a scripted object
 * that logs menu clicks, drops and drop questions, and can refuse a deletion or a drag. The
 * fixture builds Root with A (holding A1), B and C of that class and points each at one shared
 * drop log. Choose installs a popup tracker that records the top-level captions and picks an item
 * by caption prefix, and Confirm scripts the next modal answer. SetUp swaps the object browser
 * service and TearDown clears the tracker before restoring it. A second fixture checks the command
 * bytes a box row's Identify sends.
 */
#include "tests/browser/BoxBrowserFixture.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/browser/BrowserTestAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "browser/DialogHelpers.h"
#include "browser/Drag.h"
#include "kelbox/KelBoxes.h"
#include "kelbox/KelHooks.h"
#include "kelbox/core/KelProtocol.h"
#include "platform/ControlMessages.h"
#include "platform/core/Clock.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tarnobject/TarnHooks.h"
#include "tarnobject/TarnMenus.h"
#include "tests/browser/WatchedList.h"
#include "tests/kelbox/KelBoxesFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// The class id TCommandItem is registered under in SetUp, with the name "Dimmer". The expected
// texts such as "Collection of 3 Dimmers" are built from that name.
constexpr uint32_t CommandItemClassId = 9402;

// One DropObjects call as TCommandItem logged it. The drop info is kept by value, so tests can
// check the mode, target and info after the drop has returned.
struct TDropCall {
    TTarnObject* Source = nullptr;
    TTarnObject* Target = nullptr;
    uint8_t Mode = 0;
    TDropInfo Info;
};

// An object whose menu, structure and drops the tests watch: its menu adds "Identify",
// it creates objects of its own class, may keep a child from deletion or itself from a
// drag, and takes drops with the actions it is told.
// Counts the lists of its kind that are not freed yet.
class TCountedList : public TTarnObject {
    TARN_CLASS(TCountedList, TTarnObject)
public:
    // Points at the counter CountedList raised for this list. The destructor lowers it again, so a
    // counter back at zero means every such list was freed. When it is null the destructor changes
    // nothing.
    int* Alive = nullptr;
    ~TCountedList() override
    {
        if (Alive)
            --*Alive;
    }
};

// Each override falls back to the inherited behaviour until the test sets the matching field, so
// an item built with defaults acts like a plain test item.
class TCommandItem : public TTestItem {
    TARN_CLASS(TCommandItem, TTestItem)
public:
    // Counts Identify clicks on this object itself. It is read after the menu, so it is used only
    // while the object still exists.
    int Identified = 0;
    // Counts the Identify clicks instead of Identified, where the object may be gone by then.
    int* Identifications = nullptr;
    // The stored name of a child this object refuses to let be deleted. When it is empty, no child
    // is kept.
    std::string Kept;
    bool NoDrag = false;
    // Written into the Fixed flag of the second parameter, the value cell. A value of 1 removes
    // Insert, Add and Delete from that cell's menu and blocks a drag that starts there.
    uint8_t FixedValue = 0;
    uint16_t ExtraColumns = 0;
    // The actions CanDrop offers. Zero hands the whole answer to the inherited CanDrop, which the
    // tests expect to refuse.
    uint16_t DropMask = 0;
    // Copied into the drop info. With DA_DropDirect the browser drops at once in this mode and
    // shows no menu, e.g. mode 4 in the direct drop test.
    uint8_t DirectMode = 0;
    // Returned by DropObjects when ModelDrops is off. The browser then focuses it, which is how
    // the copy and move test sees C focused.
    TTarnObject* DropResult = nullptr;
    // Drops are placed by the object model (copied or moved under this object).
    bool ModelDrops = false;
    // The shared log. Only the five items made in SetUp are hooked up, so items made later need it
    // set by hand.
    std::vector<TDropCall>* Drops = nullptr;
    // Runs inside the drop, after it is noted.
    std::function<void()> WhileDropping;
    // Counts every CanDrop call, so a test can tell whether the browser consulted the object at
    // all.
    int* DropQuestions = nullptr;
    // Set: the object has referrers, and its drop menu an item that holds a list; counts
    // those lists that are not freed yet.
    int* MenuLists = nullptr;

    // Items are added only at depth 0 and only when the browser passed a list. "Identify" goes
    // into mode 1, the context menu, and "Sort in" into mode 0, the drop menu, the latter only
    // while MenuLists is set.
    void BuildPopupMenu(TObject* Browser, uint8_t Mode, TMenuEntry* Items, TSFieldKind FieldKind, uint32_t FieldId,
                        TTarnObject* Target, int32_t Depth, const TMenuContext& Context, intptr_t X) override
    {
        inherited::BuildPopupMenu(Browser, Mode, Items, FieldKind, FieldId, Target, Depth, Context, X);
        if (Mode == 1 && Depth == 0 && Items)
            AddMenuItem(Browser, dynamic_cast<TComponent*>(Browser), 1, "Identify", Items, 0,
                        [this, Noted = Identifications](TObject*) {
                            if (Noted)
                                ++*Noted;
                            else
                                ++Identified;
                        });
        if (Mode == 0 && Depth == 0 && Items && MenuLists)
            AddMenuItem(Browser, dynamic_cast<TComponent*>(Browser), 2, "Sort in", Items, 0, [](TObject*) {})->Owned =
                CountedList();
    }
    // Dereferences MenuLists without a check, so callers must have set it. Both callers do so only
    // when MenuLists is non-null.
    TCountedList* CountedList()
    {
        auto* List = New<TCountedList>();
        List->Alive = MenuLists;
        ++*MenuLists;
        return List;
    }
    // Reports one creatable class, its own, so Insert and Add under these rows create TCommandItem
    // objects. The return value is the number of entries in Classes.
    uint16_t GetSubClasses(TClassArr& Classes) override
    {
        Classes = {TCommandItem::StaticClass()};
        return 1;
    }
    // QC_NoDelete returns 1 only for the child whose stored name equals Kept, and the browser then
    // refuses to delete it. QC_NoDrag returns 1 while NoDrag is set. Every other query is
    // inherited.
    int32_t Query(uint8_t Code, TTarnObject* Obj, uint16_t W1, uint16_t W2) override
    {
        if (Code == QC_NoDelete && Obj && !Kept.empty() && Obj->GetStoredName() == Kept)
            return 1;
        if (Code == QC_NoDrag && NoDrag)
            return 1;
        return inherited::Query(Code, Obj, W1, W2);
    }
    // The inherited row has two parameters. Index 1, the value cell, takes FixedValue, and each
    // extra Word column raises Count, so ExtraColumns 2 gives the four columns the header test
    // expects for A.
    uint16_t GetParams(TLParamDef& Arr, TParamsOpt& Opt) override
    {
        uint16_t Count = inherited::GetParams(Arr, Opt);
        Arr[1].Fixed = FixedValue;
        // A wider row: objects of one class need not show the same columns.
        for (uint16_t I = 0; I < ExtraColumns; ++I, ++Count)
            AddParam(Arr, Count, FK_Word, 2, "Extra", 40, 0, 0, 0, nullptr);
        return Count;
    }
    // While MenuLists is set, each call returns a new counted list as the referrers. The context
    // menu's item beginning with "Track " then holds a list, and the test expects it to be freed
    // with the menu.
    TTarnObject* FindReferrers(intptr_t A, intptr_t B) override
    {
        return MenuLists ? CountedList() : inherited::FindReferrers(A, B);
    }
    // Counts the question first, so refused drops are counted as well. When DropMask is non-zero
    // the object names itself as the target, offers exactly DropMask and passes DirectMode back
    // through Info.
    TTarnObject* CanDrop(TTarnObject* Source, uint16_t& Actions, uint8_t State, TDropInfo& Info) override
    {
        if (DropQuestions)
            ++*DropQuestions;
        if (DropMask == 0)
            return inherited::CanDrop(Source, Actions, State, Info);
        Actions = DropMask;
        Info.DirectMode = DirectMode;
        return this;
    }
    // The call is logged before WhileDropping runs. The entry therefore exists even when
    // WhileDropping frees the browser that called in.
    TTarnObject* DropObjects(TTarnObject* Source, TTarnObject* DropTarget, uint8_t Mode, const TDropInfo& Info) override
    {
        if (Drops)
            Drops->push_back({Source, DropTarget, Mode, Info});
        if (WhileDropping)
            WhileDropping();
        // With ModelDrops set, the inherited model copies or moves the source under this object.
        // Otherwise nothing moves and DropResult is returned.
        return ModelDrops ? inherited::DropObjects(Source, DropTarget, Mode, Info) : DropResult;
    }
};

// A browser whose memory is spoiled, and never handed back, when it is freed: a use of it
// after that reads nonsense instead of its old fields.
class TSpoiledBrowser : public TTarnBrowser {
    TARN_CLASS(TSpoiledBrowser, TTarnBrowser)
public:
    using TTarnBrowser::TTarnBrowser;
    static void operator delete(void* Memory, size_t Size) { std::memset(Memory, 0xA5, Size); }
};

// What a popup menu offered when it was shown.
struct TShownMenu {
    int Shows = 0;
    std::vector<std::string> Captions;
};

// Builds on BrowserFixture, whose Browser, Tree and Form the helpers below drive.
class BrowserCommandsTest : public BrowserFixture {
protected:
    // A browser over Root on a shown form of its own, of the class given.
    template <class TFrameClass = TTarnBrowser>
    TFrameClass* BrowserOnItsOwnForm(TForm*& Host)
    {
        // The form is owned by Application and not by the test, so a test may free it in the
        // middle of an action and the frame goes with it.
        Host = New<TForm>(Application);
        Host->SetBounds(60, 60, 400, 300);
        auto* Frame = New<TFrameClass>(Host);
        Frame->SetParent(Host);
        Frame->SetAlign(alClient);
        Frame->SetAsListView(true);
        Frame->SetRootObject(Root);
        // The form is shown and updated before returning so the rows have display rects the tests
        // can click.
        Host->Show();
        Host->Update();
        return Frame;
    }
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // Class registration persists across tests, so the static flag registers TCommandItem once
        // per run of the program.
        static bool Registered = false;
        if (!Registered)
            RegisterSobjClass<TCommandItem>(CommandItemClassId, "Dimmer");
        Registered = true;
        // Saved before the service is replaced, so TearDown can put back whatever service was set
        // before this test.
        SavedService = &ObjectBrowserService();
        SetObjectBrowserService(&Confirmation);
        Items = MakeItem<TCommandItem>("Root");
        // Items and Root are one object. Items keeps the TCommandItem type so tests can set Kept
        // on the root, which answers QC_NoDelete for its children.
        Root = Items;
        A = MakeItem<TCommandItem>("A", Root);
        A1 = MakeItem<TCommandItem>("A1", A);
        B = MakeItem<TCommandItem>("B", Root);
        C = MakeItem<TCommandItem>("C", Root);
        // Only these five items log drops and drop questions. Items made later in a test are not
        // hooked up.
        for (TCommandItem* Obj : {Items, A, A1, B, C}) {
            Obj->Drops = &Drops;
            Obj->DropQuestions = &DropQuestions;
        }
    }
    void TearDown() override
    {
        // The tracker is cleared before the base teardown, so a popup shown during teardown is not
        // answered by a lambda that captures this fixture.
        SetPopupMenuTracker({});
        SetObjectBrowserService(SavedService);
        BrowserFixture::TearDown();
    }

    // The tracker of the next popups: notes what each offers and chooses the visible
    // item whose caption begins with Choice (none for an empty choice).
    void Choose(const std::string& Choice, std::function<void()> WhileOpen = {})
    {
        // Resets the record, so Shows counts only the menus shown after this call.
        Shown = TShownMenu();
        SetPopupMenuTracker([this, Choice, WhileOpen](TPopupMenu* Menu, TPoint) -> TMenuItem* {
            ++Shown.Shows;
            Shown.Captions.clear();
            TMenuItem* Chosen = nullptr;
            // Recurses into submenus, so an item at any depth may be chosen. The first visible
            // match in menu order wins.
            std::function<void(TMenuItem*)> Walk = [&](TMenuItem* Parent) {
                for (int I = 0; I < Parent->Count(); ++I) {
                    TMenuItem* Item = Parent->Items(I);
                    if (!Item->Visible())
                        continue;
                    if (Parent == Menu->Items())
                        Shown.Captions.push_back(Item->Caption());
                    // rfind with position 0 is a prefix test: "Copy" matches "Copy A to B", and
                    // the empty choice matches nothing.
                    if (!Chosen && !Choice.empty() && Item->Caption().rfind(Choice, 0) == 0)
                        Chosen = Item;
                    Walk(Item);
                }
            };
            Walk(Menu->Items());
            // Runs after the walk and before the choice is returned, so it acts while the menu is
            // still open. The chosen item was already picked before it ran.
            if (WhileOpen)
                WhileOpen();
            return Chosen;
        });
    }
    // Answers the next delete confirmation with Result, noting its text, after During.
    void Confirm(int Result, std::function<void()> During = {})
    {
        // Scripts the next modal form. Asked is set only when that form is a message dialog, so
        // other forms leave the last text in place.
        ScriptedDialogs().AnswerShowModal([this, Result, During](TObject* Form) {
            if (auto* Dialog = dynamic_cast<TMessageForm*>(Form))
                Asked = Dialog->Message()->Caption();
            // During runs before the answer is returned, so anything it deletes is gone when the
            // browser goes on after the question.
            if (During)
                During();
            return Result;
        });
    }
    TPoint RowPoint(TTarnObject* Obj)
    {
        // Uses column -1, so the point lies 20 pixels into the whole row at mid-height, whatever
        // the columns are.
        TRect R = Tree->GetDisplayRect(Browser->FindNode(Obj), -1, false);
        return {R.Left + 20, (R.Top + R.Bottom) / 2};
    }
    // A right click on the row of Obj (on its cell in Column, when given), as the window
    // gets it.
    void RightClick(TTarnObject* Obj, TColumnIndex Column = NoColumn)
    {
        // Painted first so the display rects reflect the current rows.
        Paint();
        TPoint At = RowPoint(Obj);
        if (Column != NoColumn) {
            const TRect Cell = Tree->GetDisplayRect(Browser->FindNode(Obj), Column, false);
            // The middle of the given cell, e.g. the value cell for column 1, so the menu is built
            // for that cell.
            At = {(Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2};
        }
        TPoint Screen = Tree->ClientToScreen(At);
        // WM_CONTEXTMENU carries the window in wParam and screen coordinates in lParam, hence the
        // conversion from client coordinates.
        Tree->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree->Handle()), PointToLParam(Screen));
    }
    // The middle of the text of Obj's row.
    TPoint LabelPoint(TTarnObject* Obj)
    {
        // Uses the focused column's text-only rect, so a press lands on the label and not in empty
        // cell space.
        const TRect R = Tree->GetDisplayRect(Browser->FindNode(Obj), Tree->FocusedColumn(), true);
        return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    // A button message to the tree's window at a client point; Keys are MK_ flags.
    void Send(UINT Msg, TPoint P, WPARAM Keys = 0) { SendMessageA(Tree->Handle(), Msg, Keys, PointToLParam(P)); }
    // Two clicks as the window gets them: the second press comes as a double click.
    void DoubleClick(TPoint P)
    {
        // The platform turns the second press of a double click into WM_LBUTTONDBLCLK, so the
        // sequence is down, up, double click, up.
        Send(WM_LBUTTONDOWN, P, MK_LBUTTON);
        Send(WM_LBUTTONUP, P);
        Send(WM_LBUTTONDBLCLK, P, MK_LBUTTON);
        Send(WM_LBUTTONUP, P);
    }
    // The toolkit's drag from From's row onto To's row: the press and a move beyond the
    // drag threshold reach the tree, the move onto To and the release reach the window
    // that holds the mouse while the drag runs.
    void DragRow(TTarnObject* From, TTarnObject* To)
    {
        Paint();
        const TPoint Press = LabelPoint(From);
        ::Mouse->SetCursorPos(Tree->ClientToScreen(Press));
        Send(WM_LBUTTONDOWN, Press, MK_LBUTTON);
        // A move of twice the drag threshold, horizontal only, is enough to start the drag and
        // stays on From's row.
        Send(WM_MOUSEMOVE, {Press.X + 2 * ::Mouse->DragThreshold(), Press.Y}, MK_LBUTTON);
        // Read after the move: once the drag runs, capture belongs to another window, and the
        // following asserts check both facts.
        const HWND Capture = GetCapture();
        ASSERT_NE(ActiveDragObject(), nullptr);
        ASSERT_NE(Capture, Tree->Handle());
        const TPoint Over = Tree->ClientToScreen(LabelPoint(To));
        POINT P{Over.X, Over.Y};
        // The drop point is expressed in the capturing window's client coordinates, because that
        // window gets the move and the release.
        ScreenToClient(Capture, &P);
        SendMessageA(Capture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(P.x, P.y));
        SendMessageA(Capture, WM_LBUTTONUP, 0, MAKELPARAM(P.x, P.y));
    }
    // The browser's drags of several rows carry a list that tells Freed when it goes.
    void WatchDraggedLists(bool& Freed)
    {
        // Chains after the browser's own handler. A drag whose payload is a collection gets a
        // watched list of the same objects, while a drag of one object passes through unchanged.
        TStartDragEvent Browsers = Tree->OnStartDrag;
        Tree->OnStartDrag = [Browsers, &Freed](TObject* Sender, TDragObject*& DragObject) {
            Browsers(Sender, DragObject);
            auto* Drag = dynamic_cast<TSDrag*>(DragObject);
            auto* List = Drag ? dynamic_cast<TSDdragCollection*>(Drag->Payload()) : nullptr;
            if (!List)
                return;
            std::vector<TTarnObject*> Objects;
            for (int32_t I = 0; I < List->GetSubCount(); ++I)
                Objects.push_back(List->GetSubObject(I));
            auto* Watched = New<TWatchedList>(Objects);
            Watched->Freed = &Freed;
            // The browser's list and drag object are freed here and replaced by a new TSDrag over
            // the watched list, so Freed reports when the drop lets go of it.
            List->Free();
            DragObject->Free();
            DragObject = New<TSDrag>(Watched);
        };
    }
    void Select(std::initializer_list<TTarnObject*> Objects)
    {
        // Dereferences the first element, so the list must not be empty. The first object is
        // focused and the rest join the selection.
        Focus(*Objects.begin());
        for (TTarnObject* Obj : Objects)
            Tree->SetSelected(Browser->FindNode(Obj), true);
    }
    void Drop(TObject* Source, TTarnObject* On, TShiftState Shift = {})
    {
        Paint();
        // Calls the browser's row drop handler directly at the row point with dmOnNode. No
        // drag-over happens first.
        TBrowserTestAccess::DropOnRow(Browser, Source, Browser->FindNode(On), Shift, RowPoint(On), dmOnNode);
    }
    std::vector<std::string> Names(TTarnObject* Owner)
    {
        std::vector<std::string> Result;
        // Children's stored names in order. New objects made by Insert or Add show as empty names.
        for (int32_t I = 0; I < Owner->GetSubCount(); ++I)
            Result.push_back(Owner->GetSubObject(I)->GetStoredName());
        return Result;
    }
    intptr_t Wheel(TControl* Control, TShiftState Shift, int Delta)
    {
        // Sends the wheel as a control message through Perform, so the caller gets the control's
        // result: 1 when it took the wheel, 0 otherwise.
        return Control->Perform(CM_MOUSEWHEEL, MouseWheelWParam(Shift, Delta), 0);
    }

    // Deletions are confirmed through the real dialog, which the scripted dialogs answer.
    struct TDialogConfirmation : TObjectBrowserService {
        // Deletions show the real confirmation dialog, so Confirm's scripted answer and the
        // captured text apply to them.
        bool ConfirmDelete(TTarnObject* Obj) override { return ConfirmDeleteDialog(Obj); }
    } Confirmation;
    TObjectBrowserService* SavedService = nullptr;
    // The fixture's rows, of the watched class.
    TCommandItem* Items = nullptr;
    TCommandItem* A = nullptr;
    TCommandItem* A1 = nullptr;
    TCommandItem* B = nullptr;
    TCommandItem* C = nullptr;
    TShownMenu Shown;
    // The text of the last confirmation or error message seen by Confirm or by a test's own
    // script.
    std::string Asked;
    std::vector<TDropCall> Drops;
    int DropQuestions = 0;
};

// ---- the context menu ----

TEST_F(BrowserCommandsTest, ContextMenuOffersTheFixedItemsThenTheObjectsOwn)
{
    // An empty choice only records the menu, which then closes without running an item.
    ShowList(false);
    Choose("");
    RightClick(B);

    ASSERT_EQ(Shown.Shows, 1);
    ASSERT_GE(Shown.Captions.size(), 4u);
    // The first three captions are fixed and in this order, and B's own "Identify" appears exactly
    // once after them.
    EXPECT_EQ(std::vector<std::string>(Shown.Captions.begin(), Shown.Captions.begin() + 3),
              (std::vector<std::string>{"Collapse All", "Zoom (Shift MouseWheel)", "-"}));
    EXPECT_EQ(std::count(Shown.Captions.begin(), Shown.Captions.end(), "Identify"), 1);
    // A right click also moves focus to the clicked row.
    EXPECT_EQ(Browser->FocusedObject(), B);
}

TEST_F(BrowserCommandsTest, AnObjectsMenuItemDoesNothingOnceTheObjectWentWhileTheMenuWasOpen)
{
    struct {
        const char* Name;
        bool ClickedRowGoes;
        int Identified;
        std::vector<std::string> Left;
    } Cases[] = {
        {"the clicked row goes", true, 0, {"A", "C"}},
        {"another row goes", false, 1, {"A", "B"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Deletes everything after A, so each pass starts from fresh B and C objects.
        while (Root->GetSubCount() > 1)
            Root->DeleteChildAt(1, true);
        B = MakeItem<TCommandItem>("B", Root);
        C = MakeItem<TCommandItem>("C", Root);
        ShowList(false);
        int Identified = 0;
        // The counter lives outside B, so the click can be counted even if B is deleted while the
        // menu is open.
        B->Identifications = &Identified;
        TTarnObject* Gone = Case.ClickedRowGoes ? B : C;
        // The deletion happens while the menu is open. When B itself goes, its Identify must not
        // run, so the count stays 0 and A and C remain; when C goes, B's Identify runs once.
        Choose("Identify", [this, Gone] { Root->DeleteChild(Gone, true); });
        RightClick(B);
        EXPECT_EQ(Shown.Shows, 1);
        EXPECT_EQ(Identified, Case.Identified);
        EXPECT_EQ(Names(Root), Case.Left);
    }
}

TEST_F(BrowserCommandsTest, ObjectMenusLetGoOfTheirObjectsItemsOnceTheyAreOver)
{
    struct {
        const char* Name;
        bool ByDrop;
        const char* Choice;
        const char* Held;  // the caption of the item that holds a list
        int Identified;
    } Cases[] = {
        {"context menu, nothing chosen", false, "", "Track ", 0},
        {"context menu, Identify chosen", false, "Identify", "Track ", 1},
        {"drop menu, nothing chosen", true, "", "Sort in", 0},
        {"drop menu, Copy chosen", true, "Copy", "Sort in", 0},
    };
    ShowList(false);
    // B offers Copy, so a drop of A on B shows a menu in which B's "Sort in" item is built.
    B->DropMask = DA_Copy;
    // Outlives the browser: a list a menu kept would count down when the browser goes.
    static int MenuLists;
    MenuLists = 0;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Set only while the menu is built and cleared right after, so no later call creates
        // further counted lists.
        B->MenuLists = &MenuLists;
        B->Identified = 0;
        Choose(Case.Choice);
        if (Case.ByDrop) {
            // A single-object drag of A as a text field, freed by the unique_ptr at the end of the
            // pass.
            std::unique_ptr<TSDrag, TObjectDeleter> Drag(New<TSDrag>(A, 0, FK_Text));
            Drop(Drag.get(), B);
        } else {
            RightClick(B);
        }
        B->MenuLists = nullptr;
        ASSERT_EQ(Shown.Shows, 1);
        const std::string Held = Case.Held;
        EXPECT_EQ(std::count_if(Shown.Captions.begin(), Shown.Captions.end(),
                                [&Held](const std::string& Caption) { return Caption.rfind(Held, 0) == 0; }),
                  1);
        // The chosen item ran before its list went with the rest of the menu's items.
        EXPECT_EQ(B->Identified, Case.Identified);
        // Zero means every list the menu's items held was freed once the menu ended, whether an
        // item was chosen or not.
        EXPECT_EQ(MenuLists, 0);
    }
}

TEST_F(BrowserCommandsTest, AnItemWhoseClickFreesTheBrowserEndsTheMenuWithoutIt)
{
    for (bool FreesBrowser : {true, false}) {
        SCOPED_TRACE(FreesBrowser ? "the click frees the browser" : "the browser lives on");
        TForm* Host = nullptr;
        auto* Frame = BrowserOnItsOwnForm<TSpoiledBrowser>(Host);
        // PopupMenu2 is the frame's context menu. Its fixed items are counted before any object
        // items are added.
        TPopupMenu* Menu = Frame->PopupMenu2;
        const int FixedItems = Menu->Items()->Count();
        bool Clicked = false;
        // Everything the click needs is read before the window goes.
        Frame->CollapseAll1->OnClick = [&Clicked, Host, FreesBrowser](TObject*) {
            Clicked = true;
            if (FreesBrowser)
                Host->Free();
        };
        const TRect Row = Frame->STreeView1->GetDisplayRect(Frame->FindNode(B), NoColumn, false);
        bool Handled = true;
        // The popup handler is called directly, which builds the menu without showing it. Handled
        // false means the browser left the menu to be shown.
        TBrowserTestAccess::STreeView1ContextPopup(Frame, Frame->STreeView1, {Row.Left + 20, Row.Top + 2}, Handled);
        ASSERT_FALSE(Handled);
        // The row's own items were added on top of the fixed ones.
        ASSERT_GT(Menu->Items()->Count(), FixedItems);
        Choose("Collapse All");
        // The tracker chooses Collapse All. When FreesBrowser is set the click frees the form and
        // the spoiled browser with it, so any use of the frame afterwards would read spoiled
        // memory.
        Menu->Popup(100, 100);
        EXPECT_TRUE(Clicked);
        // Menu went with the form, so it must not be inspected in that case.
        if (FreesBrowser)
            continue;
        // The objects' own items went once the menu was over.
        EXPECT_EQ(Menu->Items()->Count(), FixedItems);
        Host->Free();
    }
}

TEST_F(BrowserCommandsTest, StructureItemsFollowWhereTheRowIsShown)
{
    // True when any recorded top-level caption starts with Prefix.
    auto Offers = [this](const std::string& Prefix) {
        return std::any_of(Shown.Captions.begin(), Shown.Captions.end(),
                           [&](const std::string& Caption) { return Caption.rfind(Prefix, 0) == 0; });
    };
    struct {
        const char* Name;
        bool AsList;
        bool WithColumns;
        uint8_t Fixed;
        bool Inserts;
        bool Deletes;
    } Cases[] = {
        {"under its owner", false, false, 0, true, true},
        {"a fixed cell", false, true, 1, false, false},
        {"a row of the list", true, false, 0, false, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        A1->FixedValue = Case.Fixed;
        B->FixedValue = Case.Fixed;
        // The cast gives both arms of the conditional one type.
        TTarnObject* Row = Case.AsList ? static_cast<TTarnObject*>(B) : A1;
        Browser->SetWithColumns(Case.WithColumns);
        Browser->SetAsListView(Case.AsList);
        Browser->SetRootObject(Root);
        // Brings the row into view so RightClick can find its display rect.
        Browser->ShowObject(Row, true, nullptr, false);
        Choose("");
        // Column 1 is the value cell, the one FixedValue marks as fixed.
        RightClick(Row, Case.WithColumns ? 1 : NoColumn);
        EXPECT_EQ(Offers("Insert: "), Case.Inserts);
        EXPECT_EQ(Offers("Add: "), Case.Inserts);
        EXPECT_EQ(Offers("Delete "), Case.Deletes);
    }
}

TEST_F(BrowserCommandsTest, ExpandAllFromThisIsOfferedForObjectsWithSubObjects)
{
    ShowList(false);
    Choose("");
    RightClick(A);
    // For a row with sub-objects, "Expand all from this" takes position 1, between Collapse All
    // and Zoom. C has none, so position 1 holds Zoom.
    EXPECT_EQ(Shown.Captions[1], "Expand all from this");
    RightClick(C);
    EXPECT_EQ(Shown.Captions[1], "Zoom (Shift MouseWheel)");
}

TEST_F(BrowserCommandsTest, ChoosingIdentifyRunsTheObjectsCommand)
{
    ShowList(false);
    Choose("Identify");
    RightClick(C);
    EXPECT_EQ(C->Identified, 1);
    EXPECT_EQ(B->Identified, 0);
}

TEST_F(BrowserCommandsTest, ObjectItemsOfTheLastMenuGoBeforeTheNext)
{
    ShowList(false);
    Choose("");
    RightClick(B);
    // The object items of B's menu are removed before C's menu is built, so both menus show the
    // same number of captions.
    const size_t First = Shown.Captions.size();
    RightClick(C);
    EXPECT_EQ(Shown.Captions.size(), First);
}

TEST_F(BrowserCommandsTest, SeveralSelectedRowsOfferToDeleteThemAll)
{
    ShowList(false);
    Select({A, B, C});
    Choose("Delete all selected items");
    // Yes to the single question, which covers all three selected rows.
    Confirm(mrYes);
    RightClick(B);

    EXPECT_NE(std::find(Shown.Captions.begin(), Shown.Captions.end(), "Delete all selected items"),
              Shown.Captions.end());
    // The question names the selection as a collection of three objects of the registered class.
    EXPECT_EQ(Asked, "Confirm delete\rCollection of 3 Dimmers");
    EXPECT_TRUE(Names(Root).empty());
}

TEST_F(BrowserCommandsTest, ContextClickSelectsOneRowOrAddsToSeveral)
{
    TTarnObject* D = MakeItem<TCommandItem>("D", Root);
    ShowList(false);
    Choose("");
    Focus(A);
    // With one row selected, a right click on another row replaces the selection and focuses that
    // row.
    RightClick(C);
    EXPECT_EQ(Tree->SelectedCount(), 1u);
    EXPECT_EQ(Browser->FocusedObject(), C);

    Select({A, B, C});
    // D is not selected. With several rows already selected, the click adds D, giving four, and
    // focuses it.
    RightClick(D);
    EXPECT_EQ(Tree->SelectedCount(), 4u);
    EXPECT_EQ(Browser->FocusedObject(), D);
}

TEST_F(BrowserCommandsTest, NoMenuWhileTreeEditingIsOff)
{
    ShowList(false);
    Browser->SetTreeEditAllowed(false);
    Choose("");
    RightClick(B);
    // With tree editing off, no menu is shown at all.
    EXPECT_EQ(Shown.Shows, 0);
}

TEST_F(BrowserCommandsTest, ClickBesideTheRowsShowsTheRootsMenu)
{
    ShowList(false);
    Choose("");
    Paint();
    bool Handled = true;
    // A point 5 pixels above the bottom edge lies below the last row. With a root set, the handler
    // leaves the root's menu to be shown.
    TBrowserTestAccess::STreeView1ContextPopup(Browser, Tree, TPoint{20, Tree->ClientHeight() - 5}, Handled);
    EXPECT_FALSE(Handled);
    Browser->SetRootObject(nullptr);
    // Without a root there is no menu, and the handler reports the event as handled.
    TBrowserTestAccess::STreeView1ContextPopup(Browser, Tree, TPoint{20, Tree->ClientHeight() - 5}, Handled);
    EXPECT_TRUE(Handled);
}

TEST_F(BrowserCommandsTest, TheMenuIsBuiltForTheClickedCellOfTheClickedRow)
{
    // A shows four columns, B two: the column focused on A is one B lacks, and the header
    // still shows A's columns when B is clicked.
    A->ExtraColumns = 2;
    ShowList(true);
    enum TWhere { OnFirstCell, OnSecondCell, BeyondTheRow, MenuKey };
    const struct {
        const char* Name;
        TWhere Where;
        TColumnIndex Focused;
    } Cases[] = {
        {"a click on the first cell", OnFirstCell, 0},
        {"a click on the second cell", OnSecondCell, 1},
        {"a click beyond the row's last cell", BeyondTheRow, 1},
        {"the menu key", MenuKey, 1},
    };
    int Identified = 0;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Focus(A);
        // Column 3 exists only on A's row.
        Tree->SetFocusedColumn(3);
        Paint();
        ASSERT_EQ(HeaderCaptions().size(), 4u);
        PDataNode Row = Browser->FindNode(B);
        const TRect First = Tree->GetDisplayRect(Row, 0, false);
        const TRect Second = Tree->GetDisplayRect(Row, 1, false);
        const int Y = (First.Top + First.Bottom) / 2;
        // The menu key case ignores X and Y and sends (-1, -1) instead.
        const int X = Case.Where == OnFirstCell    ? First.Left + 20
                      : Case.Where == OnSecondCell ? (Second.Left + Second.Right) / 2
                                                   : Second.Right + 20;
        Choose("Identify");
        if (Case.Where == MenuKey) {
            // The keyboard form of WM_CONTEXTMENU carries (-1, -1), so the menu is for the
            // selected row and B must be selected first.
            Browser->SelectNode(Row);
            Tree->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree->Handle()), PointToLParam({-1, -1}));
        } else {
            Tree->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree->Handle()),
                          PointToLParam(Tree->ClientToScreen({X, Y})));
        }
        EXPECT_EQ(Shown.Shows, 1);
        EXPECT_EQ(B->Identified, ++Identified);
        EXPECT_EQ(Browser->FocusedObject(), B);
        // A click on cell 0 focuses column 0. Every other case, including the menu key, ends on
        // column 1, B's last column, because B has no column 3.
        EXPECT_EQ(Tree->FocusedColumn(), Case.Focused);
    }
}

TEST_F(BrowserCommandsTest, TheMenuKeyAndShiftF10OpenTheFocusedCellsMenu)
{
    A->ExtraColumns = 2;
    ShowList(true);
    Paint();
    // Real key input goes to the foreground window, so the form is brought to the front first.
    ASSERT_TRUE(BringToFront(Form->Handle()));
    const struct {
        const char* Name;
        WORD Key;
        std::initializer_list<WORD> Held;
    } Cases[] = {
        {"the menu key", VK_APPS, {}},
        {"Shift+F10", VK_F10, {VK_SHIFT}},
    };
    int Identified = 0;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Focus(A);
        Tree->SetFocusedColumn(2);
        Tree->SetFocus();
        Paint();
        // An open menu takes the keys let go while it is open, as the platform's menu
        // does (the release of F10 would otherwise reach the form as a press of F10 alone).
        Choose("Identify", [] {
            MSG Taken;
            while (PeekMessageA(&Taken, nullptr, WM_KEYUP, WM_SYSKEYUP, PM_REMOVE)) {
            }
        });
        // Sends real key input with the held keys pressed around the key, so the browser sees the
        // key as a user's press.
        PressKey(Case.Key, Case.Held);
        EXPECT_EQ(Shown.Shows, 1);
        EXPECT_EQ(A->Identified, ++Identified);
        EXPECT_EQ(Browser->FocusedObject(), A);
        // A has a column 2, so the focused cell is the same before and after the menu.
        EXPECT_EQ(Tree->FocusedColumn(), 2) << "the menu key keeps the focused cell";
    }
}

TEST_F(BrowserCommandsTest, ExpandAllFromThisBelowTheRowsExpandsFromTheRoot)
{
    MakeItem<TCommandItem>("A1a", A1);
    for (bool AsList : {false, true}) {
        SCOPED_TRACE(AsList ? "list" : "tree");
        Browser->SetAsListView(AsList);
        Browser->SetRootObject(Root);
        // The focused row has nothing to expand; the menu is the root's.
        Focus(C);
        Choose("Expand all from this");
        Paint();
        Tree->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree->Handle()),
                      PointToLParam(Tree->ClientToScreen({20, Tree->ClientHeight() - 5})));
        ASSERT_EQ(Shown.Shows, 1);
        // A1 has a node only once A has been expanded.
        ASSERT_TRUE(Browser->FindNode(A1));
        EXPECT_TRUE(Tree->Expanded(Browser->FindNode(A)));
        EXPECT_TRUE(Tree->Expanded(Browser->FindNode(A1)));
    }
}

TEST_F(BrowserCommandsTest, ZoomItemsSetTheZoom)
{
    ShowList(false);
    for (const char* Choice : {"150%", "200%", "100%"}) {
        SCOPED_TRACE(Choice);
        Choose(Choice);
        RightClick(B);
        // std::stoi reads the leading digits, so "150%" gives 150, the expected zoom.
        EXPECT_EQ(Browser->Zoom(), std::stoi(Choice));
    }
}

TEST_F(BrowserCommandsTest, CollapseAllAndExpandAllFromThis)
{
    MakeItem<TCommandItem>("A1a", A1);
    ShowTree(false);
    Focus(A);
    // The click handlers are called directly, with no menu, acting on the focused A.
    TBrowserTestAccess::Expandallfromthis1Click(Browser, nullptr);
    ASSERT_TRUE(Browser->FindNode(A1));
    EXPECT_TRUE(Tree->Expanded(Browser->FindNode(A)));
    EXPECT_TRUE(Tree->Expanded(Browser->FindNode(A1)));

    TBrowserTestAccess::CollapseAll1Click(Browser, nullptr);
    // Collapse All closes every row below the root, including A.
    EXPECT_FALSE(Tree->Expanded(Browser->FindNode(A)));
    EXPECT_TRUE(Tree->Expanded(Browser->FindNode(Root))) << "the root's row stays open";
}

TEST_F(BrowserCommandsTest, AHostsOwnMenuGetsExploreAppended)
{
    auto* Host = New<TPopupMenu>(Form);
    auto* Own = New<TMenuItem>(Form);
    Own->SetCaption("Refresh");
    Host->Items()->Add(Own);
    Tree->SetPopupMenu(Host);
    // Loaded appends a separator and an item bound to the browser's Explore action after the
    // host's own item, giving three items.
    Browser->Loaded();
    ASSERT_EQ(Host->Items()->Count(), 3);
    EXPECT_TRUE(Host->Items()->Items(1)->IsLine());
    EXPECT_EQ(Host->Items()->Items(2)->Action(), Browser->Explore1);
    EXPECT_EQ(Host->Items()->Items(2)->Caption(), "Explore");
}

TEST_F(BrowserCommandsTest, ExploreOpensABrowserWindowOnTheFocusedObject)
{
    ShowList(false);
    struct TExplorer : TObjectBrowserService {
        TTarnObject* Opened = nullptr;
        TGeneralBrowser* OpenBrowser(TTarnObject* Obj, uint8_t, TGetPdef, TAddBrowserProc) override
        {
            Opened = Obj;
            return nullptr;
        }
    } Explorer;
    // The local Explorer records the object passed to OpenBrowser instead of opening a window.
    SetObjectBrowserService(&Explorer);
    TTarnObject*& Opened = Explorer.Opened;
    Browser->Explore1->Execute();
    EXPECT_EQ(Opened, nullptr) << "nothing focused";
    Focus(C);
    Browser->Explore1->Execute();
    // Put back before Explorer leaves scope, so the service never points at the local once it is
    // gone.
    SetObjectBrowserService(&Confirmation);
    EXPECT_EQ(Opened, C);
}

// ---- wheel and keys ----

TEST_F(BrowserCommandsTest, ShiftWheelZoomsInStepsOfFive)
{
    ShowList(false);
    struct {
        const char* Name;
        TControl* Control;
        TShiftState Shift;
        int Delta;
        int Zoom;
    } Cases[] = {
        {"frame, up", Browser, {ssShift}, 120, 105},
        {"tree, up", Tree, {ssShift}, 120, 110},
        {"frame, down", Browser, {ssShift}, -120, 105},
        {"without Shift", Browser, {}, 120, 105},
        {"with Ctrl", Tree, {ssCtrl}, -120, 105},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const intptr_t Result = Wheel(Case.Control, Case.Shift, Case.Delta);
        EXPECT_EQ(Browser->Zoom(), Case.Zoom);
        if (Case.Control == Browser) {
            // Only the frame's result is checked: 1 when Shift made it zoom, 0 when it left the
            // wheel to others.
            EXPECT_EQ(Result, Case.Shift.Contains(ssShift) ? 1 : 0);
        }
    }
}

TEST_F(BrowserCommandsTest, WheelWithoutShiftScrollsTheTree)
{
    // Thirty extra rows make the list taller than the window, so a downward wheel has room to
    // scroll.
    for (int I = 0; I < 30; ++I)
        MakeItem<TCommandItem>("Row " + std::to_string(I), Root);
    ShowList(false);
    Paint();
    Wheel(Tree, {}, -120);
    // A negative vertical offset means the rows moved up, that is, the list scrolled down.
    EXPECT_LT(Tree->OffsetY(), 0);
    EXPECT_EQ(Browser->Zoom(), 100);
}

TEST_F(BrowserCommandsTest, ARealShiftWheelNotchZoomsOneStepAndAPlainOneScrollsOnce)
{
    for (int I = 0; I < 30; ++I)
        MakeItem<TCommandItem>("Row " + std::to_string(I), Root);
    ShowList(false);
    Paint();
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Tree->SetFocus();
    const POINT Over{50, 50};
    // One real notch up with Shift held zooms one step, from 100 to 105, and the notch back down
    // returns to 100 without scrolling.
    WheelAt(Tree->Handle(), Over, 1, {VK_SHIFT});
    EXPECT_EQ(Browser->Zoom(), 105);
    WheelAt(Tree->Handle(), Over, -1, {VK_SHIFT});
    EXPECT_EQ(Browser->Zoom(), 100);
    EXPECT_EQ(Tree->OffsetY(), 0);
    WheelAt(Tree->Handle(), Over, -1);
    // A plain notch scrolls by the system's wheel lines, each of one default row height, e.g. 3
    // lines of 18 pixels give an offset of -54.
    EXPECT_EQ(Tree->OffsetY(), -::Mouse->WheelScrollLines() * static_cast<int>(Tree->DefaultNodeHeight()));
    EXPECT_EQ(Browser->Zoom(), 100);
}

TEST_F(BrowserCommandsTest, KeysOfTheTree)
{
    ShowTree(false);
    int DoubleClicks = 0;
    // Counts double clicks on A only, so Enter's case can check for exactly one.
    Browser->OnSelectDblClick = [&](TTarnBrowser*, PDataNode, TTarnObject* S) { DoubleClicks += S == A; };
    PDataNode NodeA = Browser->FindNode(A);
    struct {
        const char* Name;
        uint16_t Key;
        TShiftState Shift;
        bool Consumed;
        std::function<bool()> Done;
    } Cases[] = {
        {"Enter", VK_RETURN, {}, true, [&] { return DoubleClicks == 1; }},
        {"Ctrl+Right expands", VK_RIGHT, {ssCtrl}, true, [&] { return Tree->Expanded(NodeA); }},
        {"Ctrl+Left collapses", VK_LEFT, {ssCtrl}, true, [&] { return !Tree->Expanded(NodeA); }},
        {"F9 toggles", VK_F9, {}, true, [&] { return Tree->Expanded(NodeA); }},
        {"Ctrl+F9 collapses the subtree", VK_F9, {ssCtrl}, true, [&] { return !Tree->Expanded(NodeA); }},
        {"Left is the tree's", VK_LEFT, {}, false, [&] { return !Tree->Expanded(NodeA); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Focus(A);
        uint16_t Key = Case.Key;
        TBrowserTestAccess::STreeView1KeyDown(Browser, Tree, Key, Case.Shift);
        // The handler consumes a key by setting it to 0.
        EXPECT_EQ(Key == 0, Case.Consumed);
        EXPECT_TRUE(Case.Done());
    }
}

TEST_F(BrowserCommandsTest, KeysTheFrameTakesStayThereAndTheOthersReachTheTree)
{
    ShowTree(false);
    Paint();
    Focus(A);
    Tree->SetFocus();
    PDataNode NodeA = Browser->FindNode(A);
    auto Press = [this](WPARAM Key) {
        SendMessageA(Tree->Handle(), WM_KEYDOWN, Key, 1);
        // A key up follows each key down, so the tree sees a complete press.
        SendMessageA(Tree->Handle(), WM_KEYUP, Key, 0xC0000001);
    };
    Press(VK_F9);
    EXPECT_TRUE(Tree->Expanded(NodeA));
    // F9 was taken by the frame, so the tree never started an incremental search for it.
    EXPECT_FALSE(Tree->HasState(tsIncrementalSearchPending)) << "the tree took F9 as well";
    Press(VK_DOWN);
    EXPECT_EQ(Browser->FocusedObject(), A1);
    SendMessageA(Tree->Handle(), WM_KEYDOWN, 'C', 1);
    // A letter is not the frame's, so the tree starts its incremental search.
    EXPECT_TRUE(Tree->HasState(tsIncrementalSearchPending)) << "a letter is the tree's";
}

TEST_F(BrowserCommandsTest, ClicksOnARowWithoutColumnsReachTheSelectHooks)
{
    ShowList(false);
    Paint();
    std::vector<TTarnObject*> Clicked;
    std::vector<TTarnObject*> DoubleClicked;
    Browser->OnSelectClick = [&](TTarnBrowser* Sender, PDataNode Node, TTarnObject* S) {
        EXPECT_EQ(Sender, Browser);
        // Each hook gets the browser and a node whose object is the one passed.
        EXPECT_EQ(Browser->NodeObject(Node), S);
        Clicked.push_back(S);
    };
    Browser->OnSelectDblClick = [&](TTarnBrowser* Sender, PDataNode Node, TTarnObject* S) {
        EXPECT_EQ(Sender, Browser);
        EXPECT_EQ(Browser->NodeObject(Node), S);
        DoubleClicked.push_back(S);
    };
    const TPoint BelowTheRows{20, Tree->ClientHeight() - 5};
    struct {
        const char* Name;
        std::function<void()> Act;
        std::vector<TTarnObject*> Clicked;
        std::vector<TTarnObject*> DoubleClicked;
    } Cases[] = {
        {"click on B",
         [&] {
             Send(WM_LBUTTONDOWN, LabelPoint(B), MK_LBUTTON);
             Send(WM_LBUTTONUP, LabelPoint(B));
         },
         {B},
         {}},
        {"double click on C", [&] { DoubleClick(LabelPoint(C)); }, {C}, {C}},
        {"double click below the rows", [&] { DoubleClick(BelowTheRows); }, {}, {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Clicked.clear();
        DoubleClicked.clear();
        Case.Act();
        EXPECT_EQ(Clicked, Case.Clicked);
        EXPECT_EQ(DoubleClicked, Case.DoubleClicked);
    }
}

// The select hooks and the delete command's handler are the caller's code: one may free the
// browser's form, and with it the browser, which is then touched no more.
TEST_F(BrowserCommandsTest, ABrowserFreedByItsSelectHooksOrItsCommandsIsNotUsedAfterwards)
{
    // The four caller-supplied handlers that may free the form: a click's hook, a double click's
    // hook, Enter's hook and the delete command's handler.
    enum TFreedBy : uint8_t { ByClick, ByDoubleClick, ByEnter, ByDelete };
    const std::pair<const char*, TFreedBy> Cases[] = {{"a click's hook", ByClick},
                                                      {"a double click's hook", ByDoubleClick},
                                                      {"Enter's hook", ByEnter},
                                                      {"the delete command", ByDelete}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        auto* Host = New<TForm>(Application);
        Host->SetBounds(60, 60, 400, 300);
        auto* Frame = New<TTarnBrowser>(Host);
        Frame->SetParent(Host);
        Frame->SetAlign(alClient);
        Frame->SetAsListView(true);
        Frame->SetRootObject(Root);
        // Tree editing is turned on so the delete key reaches the delete command.
        Frame->SetTreeEditAllowed(true);
        Host->Show();
        Host->Update();
        auto* Rows = Frame->STreeView1;
        Frame->SelectNode(Frame->FindNode(B));
        Rows->SetFocus();
        HWND Wnd = Rows->Handle();
        const TRect Label = Rows->GetDisplayRect(Frame->FindNode(B), Rows->FocusedColumn(), true);
        // The middle of B's label in the focused column, packed as a client-point lParam for the
        // raw button messages.
        const LPARAM At = MAKELPARAM((Label.Left + Label.Right) / 2, (Label.Top + Label.Bottom) / 2);
        {
            TFreedMemoryWatch Watch;
            // The test expects Host to be null afterwards, so the handler both frees the form and
            // clears Host.
            const auto Frees = FreeingHandler(Host);
            switch (FreedBy) {
            case ByClick: Frame->OnSelectClick = Frees; break;
            case ByDoubleClick:
            case ByEnter: Frame->OnSelectDblClick = Frees; break;
            case ByDelete:
                Frame->OnDelete = [Frees](TTarnObject*, uint32_t, int32_t, bool& DoDefault) {
                    // DoDefault is set before the form is freed. The browser must still not carry
                    // on with a default delete through the freed frame.
                    DoDefault = true;
                    Frees();
                };
                break;
            }
            switch (FreedBy) {
            case ByClick:
                SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, At);
                SendMessageA(Wnd, WM_LBUTTONUP, 0, At);
                break;
            case ByDoubleClick:
                SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, At);
                SendMessageA(Wnd, WM_LBUTTONUP, 0, At);
                SendMessageA(Wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At);
                // The double click's hook may have destroyed the window, so the last release is
                // sent only while the window still exists.
                if (IsWindow(Wnd))
                    SendMessageA(Wnd, WM_LBUTTONUP, 0, At);
                break;
            // Enter and Delete both arrive as a key down on the tree's window.
            default: SendMessageA(Wnd, WM_KEYDOWN, FreedBy == ByEnter ? VK_RETURN : VK_DELETE, 1);
            }
        }
        EXPECT_EQ(Host, nullptr);
        // Frees the form only when no handler freed it, so a failing case does not leak it.
        if (Host)
            Host->Free();
    }
}

TEST_F(BrowserCommandsTest, EnterWithColumnsActivatesTheFocusedCell)
{
    ShowList(true);
    Focus(B);
    TTarnObject* Edited = nullptr;
    Browser->OnEdit = [&](TTarnBrowser*, bool& Allow, TTarnObject* S, TSFieldKind, uint32_t, TShiftState) {
        Edited = S;
        // Refusing the edit keeps the cell from opening an editor; the test only needs to know
        // which object the edit was for.
        Allow = false;
    };
    uint16_t Key = VK_RETURN;
    TBrowserTestAccess::STreeView1KeyDown(Browser, Tree, Key, {});
    // Enter was consumed and went to the focused cell's edit instead of the double click hook.
    EXPECT_EQ(Key, 0);
    EXPECT_EQ(Edited, B);
}

TEST_F(BrowserCommandsTest, CtrlLeftOnACollapsedRowSelectsItsParentBelowTheRoot)
{
    ShowTree(false);
    // Shows A1, which expands A, and focuses A1.
    Browser->ShowObject(A1, true, nullptr, false);
    uint16_t Key = VK_LEFT;
    TBrowserTestAccess::STreeView1KeyDown(Browser, Tree, Key, {ssCtrl});
    EXPECT_EQ(Browser->FocusedObject(), A);
    Key = VK_LEFT;
    TBrowserTestAccess::STreeView1KeyDown(Browser, Tree, Key, {ssCtrl});
    Key = VK_LEFT;
    // The first press moves from the collapsed A1 to A. The second collapses A, and the third
    // would reach the root, whose row is never selected, so focus stays on A.
    TBrowserTestAccess::STreeView1KeyDown(Browser, Tree, Key, {ssCtrl});
    EXPECT_EQ(Browser->FocusedObject(), A) << "the root's row is not selected";
}

TEST_F(BrowserCommandsTest, ArrowsWithoutAFocusedRowDoNothing)
{
    ShowList(false);
    for (uint16_t Start : {VK_LEFT, VK_RIGHT}) {
        uint16_t Key = Start;
        TBrowserTestAccess::STreeView1KeyDown(Browser, Tree, Key, {});
        // With no focused row, the arrows are still consumed and nothing else happens.
        EXPECT_EQ(Key, 0);
    }
}

TEST_F(BrowserCommandsTest, InsertAndDeleteKeysOfTreeAndFrame)
{
    ShowList(false);
    Focus(B);
    ASSERT_TRUE(Browser->InsertEnabled());
    uint16_t Key = VK_INSERT;
    // Insert places an unnamed object at B's index 1, so Root grows from three to four children.
    TBrowserTestAccess::STreeView1KeyDown(Browser, Tree, Key, {});
    EXPECT_EQ(Key, 0);
    EXPECT_EQ(Root->GetSubCount(), 4);
    EXPECT_EQ(Names(Root)[1], "");

    Focus(C);
    Confirm(mrYes);
    // The frame's own key message deletes the focused C once Yes is answered and returns 1 to show
    // it took the key.
    EXPECT_EQ(Browser->Perform(CN_KEYDOWN, VK_DELETE, 0), 1);
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(Browser->Perform(CN_KEYDOWN, VK_INSERT, 0), 1);
    EXPECT_EQ(Root->GetSubCount(), 4);
    // A key the frame does not handle returns 0, leaving it to others.
    EXPECT_EQ(Browser->Perform(CN_KEYDOWN, 'X', 0), 0);

    Focus(B);
    Confirm(mrNo);
    // A delete key on the tree asks about B. The answer No leaves B in place, and only the
    // question's text is checked.
    Tree->Perform(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Asked, "Confirm delete\rB");
}

// ---- Insert, Add and Delete ----

TEST_F(BrowserCommandsTest, InsertPlacesANewObjectAtTheRowAddAtTheEnd)
{
    ShowList(false);
    Focus(B);
    // Insert puts the new object at B's position and Add puts its object at the end, so the names
    // are A, empty, B, C, empty.
    Browser->Insert1Click(nullptr);
    Browser->Add1Click(nullptr);
    const std::vector<std::string> Expected{"A", "", "B", "C", ""};
    EXPECT_EQ(Names(Root), Expected);
    // The check waits for pending messages to be handled before looking at the focus.
    Application->ProcessMessages();
    EXPECT_EQ(Browser->FocusedObject(), Root->GetSubObject(4)) << "the new object is focused";
}

TEST_F(BrowserCommandsTest, HandlersDecideWhetherInsertAddAndDeleteGoOn)
{
    ShowList(false);
    struct {
        const char* Name;
        // Insert, Add and Delete handlers share one signature, so one table of member pointers
        // drives all three.
        TOnBrowserDelete TTarnBrowser::*Event;
        void (TTarnBrowser::*Command)(TObject*);
        bool DoDefault;
        int Count;
    } Cases[] = {
        {"Insert, handled", &TTarnBrowser::OnInsert, &TTarnBrowser::Insert1Click, false, 3},
        {"Add, handled", &TTarnBrowser::OnAdd, &TTarnBrowser::Add1Click, false, 3},
        {"Delete, handled", &TTarnBrowser::OnDelete, &TTarnBrowser::Delete1Click, false, 3},
        {"Insert, default", &TTarnBrowser::OnInsert, &TTarnBrowser::Insert1Click, true, 4},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Focus(B);
        TTarnObject* Asked = nullptr;
        uint32_t Index = 99;
        (Browser->*Case.Event) = [&](TTarnObject* S, uint32_t NodeIndex, int32_t, bool& DoDefault) {
            Asked = S;
            Index = NodeIndex;
            // Leaving DoDefault false means the handler took the command and the browser does
            // nothing more, so Root keeps three children.
            DoDefault = Case.DoDefault;
        };
        (Browser->*Case.Command)(nullptr);
        (Browser->*Case.Event) = nullptr;
        EXPECT_EQ(Asked, B);
        // The handler gets B and B's row index, 1 under Root.
        EXPECT_EQ(Index, 1u);
        EXPECT_EQ(Root->GetSubCount(), Case.Count);
        // Rebuilt so the browser's rows match Root again before the next case focuses B.
        Browser->Rebuild(nullptr, Root, false);
    }
}

TEST_F(BrowserCommandsTest, DeletingOneRowAsksFirst)
{
    ShowList(false);
    struct {
        const char* Name;
        std::string Kept;
        bool Asks;
        int Answer;
        std::vector<std::string> Left;
    } Cases[] = {
        {"No", "", true, mrNo, {"A", "B", "C"}},
        {"kept by its owner", "B", false, 0, {"A", "B", "C"}},
        {"Yes", "", true, mrYes, {"A", "C"}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Kept is set on the root, because the owner is the one asked about deleting its child.
        Items->Kept = Case.Kept;
        Focus(B);
        Asked.clear();
        if (Case.Asks)
            Confirm(Case.Answer);
        Browser->Delete1Click(nullptr);
        EXPECT_EQ(Asked, Case.Asks ? "Confirm delete\rB" : "");
        EXPECT_EQ(Names(Root), Case.Left);
    }
}

TEST_F(BrowserCommandsTest, DeletingSeveralRowsWhenOneIsKeptDeletesNothing)
{
    ShowList(false);
    Items->Kept = "B";
    Select({A, B, C});
    ScriptedDialogs().AnswerShowModal([this](TObject* Form) {
        auto* Dialog = dynamic_cast<TMessageForm*>(Form);
        // The error dialog's own caption is prefixed to its message, so the test can see it is an
        // error and not a question.
        Asked = Dialog ? Dialog->Caption() + ": " + Dialog->Message()->Caption() : "";
        return mrOk;
    });
    Browser->Delete1Click(nullptr);
    EXPECT_EQ(Asked, "Error: Some items can not be deleted!");
    // One kept row blocks the whole deletion, so A and C stay as well.
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(BrowserCommandsTest, ObjectsDeletedWhileTheConfirmationIsOpenAreLeftAlone)
{
    ShowList(false);
    for (bool Several : {false, true}) {
        SCOPED_TRACE(Several ? "several rows" : "one row");
        if (Several)
            Select({A, C});
        else
            Focus(C);
        // The box went away (another program deleted it) while the user read the question.
        Confirm(mrYes, [this] { Root->DeleteChild(C, true); });
        Browser->Delete1Click(nullptr);
        EXPECT_EQ(Names(Root), (std::vector<std::string>{"A", "B"}));
        // C is recreated and the rows rebuilt so the next pass starts from A, B and C again.
        C = MakeItem<TCommandItem>("C", Root);
        Browser->Rebuild(nullptr, Root, false);
    }
}

// ---- dragging ----

TEST_F(BrowserCommandsTest, DragOfOneRowCarriesItsObjectAndTheFocusedCellsField)
{
    ShowList(true);
    struct {
        const char* Name;
        TColumnIndex Column;
        TSFieldKind Kind;
        uint32_t Id;
    } Cases[] = {{"name cell", 0, FK_Text, 0}, {"value cell", 1, FK_Word, 1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Focus(B);
        Tree->SetFocusedColumn(Case.Column);
        TDragObject* Started = nullptr;
        TBrowserTestAccess::STreeView1StartDrag(Browser, Tree, Started);
        // Adopts the started drag, so it is freed at the end of each pass.
        std::unique_ptr<TSDrag, TObjectDeleter> Drag(dynamic_cast<TSDrag*>(Started));
        ASSERT_TRUE(Drag);
        EXPECT_EQ(Drag->Payload(), B);
        EXPECT_EQ(Drag->FieldKind(), Case.Kind);
        EXPECT_EQ(Drag->FieldId(), Case.Id);
    }
}

TEST_F(BrowserCommandsTest, DragOfSeveralRowsCarriesTheirList)
{
    ShowList(false);
    Select({A, C});
    TDragObject* Started = nullptr;
    TBrowserTestAccess::STreeView1StartDrag(Browser, Tree, Started);
    auto* Drag = dynamic_cast<TSDrag*>(Started);
    ASSERT_TRUE(Drag);
    auto* List = dynamic_cast<TSDdragCollection*>(Drag->Payload());
    ASSERT_TRUE(List);
    // A drag of several rows carries a collection whose display name counts them. Its first object
    // is A, the focused row.
    EXPECT_EQ(List->GetDisplayName(), "Collection of 2 Dimmers");
    EXPECT_EQ(List->First(), A);
    // Ends the drag with no drop instead of freeing it here.
    Drag->Finished(nullptr, 0, 0, false);
}

TEST_F(BrowserCommandsTest, RowsThatMayNotBeDraggedStartNoDrag)
{
    B->NoDrag = true;
    // Marks C's value cell, column 1, as fixed. Only a drag from that cell is refused.
    C->FixedValue = 1;
    ShowList(true);
    struct {
        const char* Name;
        TTarnObject* Row;
        TColumnIndex Column;
        bool Drags;
    } Cases[] = {
        {"refused by the object", B, 0, false},
        {"fixed cell", C, 1, false},
        {"another cell of the row", C, 0, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Focus(Case.Row);
        Tree->SetFocusedColumn(Case.Column);
        TDragObject* Started = nullptr;
        TBrowserTestAccess::STreeView1StartDrag(Browser, Tree, Started);
        // A refused drag leaves Started null.
        EXPECT_EQ(Started != nullptr, Case.Drags);
        FreeObject(Started);
    }
}

// ---- dropping ----

TEST_F(BrowserCommandsTest, DropMenuItemsDropInTheirModes)
{
    ShowList(false);
    B->DropMask = DA_Copy | DA_Move | DA_FetchReference | DA_AddReference | DA_DeleteReference | DA_ReplaceReference;
    struct {
        const char* Choice;
        int Mode;
    } Cases[] = {{"Cancel", -1},         {"Copy", 0},         {"Move", 1},          {"Fetch Reference", 2},
                 {"Add Reference", 4}, {"Delete Reference", 5}, {"Replace reference", 6}, {"", -1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Choice);
        Drops.clear();
        Choose(Case.Choice);
        std::unique_ptr<TSDrag, TObjectDeleter> Drag(New<TSDrag>(A, 0, FK_Text));
        Drop(Drag.get(), B);
        EXPECT_EQ(Shown.Shows, 1);
        if (Case.Mode < 0) {
            EXPECT_TRUE(Drops.empty());
            continue;
        }
        ASSERT_EQ(Drops.size(), 1u);
        EXPECT_EQ(Drops[0].Source, A);
        EXPECT_EQ(Drops[0].Target, B);
        EXPECT_EQ(Drops[0].Mode, Case.Mode);
        // The drop info tells the target that the drop landed on its node.
        EXPECT_EQ(Drops[0].Info.PassedUp, dmOnNode);
    }
}

TEST_F(BrowserCommandsTest, ADropWhoseActionFreesTheBrowserEndsWithoutIt)
{
    struct {
        const char* Name;
        uint16_t Mask;
        const char* Choice;
    } Cases[] = {{"a direct drop", DA_DropDirect, ""}, {"an item of the drop menu", DA_Copy, "Copy"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TForm* Host = nullptr;
        auto* Frame = BrowserOnItsOwnForm<TSpoiledBrowser>(Host);
        B->DropMask = Case.Mask;
        B->WhileDropping = [Host] { Host->Free(); };
        Choose(Case.Choice);
        std::unique_ptr<TSDrag, TObjectDeleter> Drag(New<TSDrag>(A, 0, FK_Text));
        const TRect Row = Frame->STreeView1->GetDisplayRect(Frame->FindNode(B), NoColumn, false);
        TBrowserTestAccess::DropOnRow(Frame, Drag.get(), Frame->FindNode(B), {}, {Row.Left + 20, Row.Top + 2},
                                      dmOnNode);
        // The drop was logged before the form went, so exactly one entry shows the drop ran.
        ASSERT_EQ(Drops.size(), 1u);
        Drops.clear();
        B->WhileDropping = nullptr;
    }
}

TEST_F(BrowserCommandsTest, DropMenuShowsTheAllowedActionsNamingWhatGoesWhere)
{
    ShowList(false);
    B->DropMask = DA_Move | DA_AddReference;
    Choose("");
    // A drag of a two-object collection, so the Move item names the collection and the target.
    std::unique_ptr<TSDrag, TObjectDeleter> Drag(New<TSDrag>(New<TSDdragCollection>(std::vector<TTarnObject*>{A, C})));
    Drop(Drag.get(), B);
    ASSERT_GE(Shown.Captions.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(Shown.Captions.begin(), Shown.Captions.begin() + 3),
              (std::vector<std::string>{"Cancel", "Move Collection of 2 Dimmers to B", "Add Reference"}));
    EXPECT_EQ(MenuAnimationFlags(Browser->DropMenu->MenuAnimation()), UINT(TPM_NOANIMATION))
        << "the drop menu shows at once";
}

TEST_F(BrowserCommandsTest, DirectDropDropsAtOnceInTheModeTheTargetNamed)
{
    ShowList(false);
    B->DropMask = DA_DropDirect;
    B->DirectMode = 4;
    Choose("Copy");
    std::unique_ptr<TSDrag, TObjectDeleter> Drag(New<TSDrag>(A, 0, FK_Text));
    Drop(Drag.get(), B);
    // The armed "Copy" goes unused, because no menu is shown for a direct drop.
    EXPECT_EQ(Shown.Shows, 0);
    ASSERT_EQ(Drops.size(), 1u);
    EXPECT_EQ(Drops[0].Mode, 4);
}

TEST_F(BrowserCommandsTest, CopiedAndMovedObjectsAreShown)
{
    ShowList(false);
    B->DropMask = DA_Copy | DA_Move;
    B->DropResult = C;
    for (const char* Choice : {"Copy", "Move"}) {
        SCOPED_TRACE(Choice);
        // Focus is moved back to A in each pass, so C's focus afterwards comes from the drop.
        Focus(A);
        Choose(Choice);
        std::unique_ptr<TSDrag, TObjectDeleter> Drag(New<TSDrag>(A, 0, FK_Text));
        Drop(Drag.get(), B);
        EXPECT_EQ(Browser->FocusedObject(), C);
    }
}

// The messages let through before a copied or moved object is shown are the program's: a
// release of the browser's form posted by the drop frees the browser, which shows nothing.
TEST_F(BrowserCommandsTest, ABrowserReleasedWhileItsDroppedObjectWaitsToBeShownIsNotUsedAfterwards)
{
    TForm* Host = nullptr;
    auto* Frame = BrowserOnItsOwnForm(Host);
    B->DropMask = DA_Copy;
    B->DropResult = C;
    // Release does not free the form at once. The form goes later, when the pending messages are
    // handled.
    B->WhileDropping = [Host] { Host->Release(); };
    Choose("Copy");
    std::unique_ptr<TSDrag, TObjectDeleter> Drag(New<TSDrag>(A, 0, FK_Text));
    const TRect Row = Frame->STreeView1->GetDisplayRect(Frame->FindNode(B), NoColumn, false);
    {
        TFreedMemoryWatch Watch(fmKeepContents);
        TBrowserTestAccess::DropOnRow(Frame, Drag.get(), Frame->FindNode(B), {}, {Row.Left + 20, Row.Top + 2},
                                      dmOnNode);
    }
    // Drops is checked after the watch's scope has ended.
    EXPECT_EQ(Drops.size(), 1u);
    B->WhileDropping = nullptr;
}

TEST_F(BrowserCommandsTest, DraggedListIsFreedWhenTheDropMenuClosesWithoutAction)
{
    ShowList(false);
    B->DropMask = DA_Copy;
    struct {
        const char* Choice;
        bool Freed;
    } Cases[] = {{"Cancel", true}, {"", true}, {"Copy", false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Choice);
        bool Freed = false;
        auto* List = New<TWatchedList>(std::vector<TTarnObject*>{A, C});
        List->Freed = &Freed;
        auto* Drag = New<TSDrag>(List);
        Choose(Case.Choice);
        Drop(Drag, B);
        Drag->Finished(Tree, 0, 0, true);
        EXPECT_EQ(Freed, Case.Freed);
        EXPECT_EQ(Names(Root), (std::vector<std::string>{"A", "B", "C"}));
        if (!Freed)
            List->Free();
    }
}

TEST_F(BrowserCommandsTest, DropThatNoObjectTakesShowsNoMenuAndFreesTheList)
{
    ShowList(false);
    bool Freed = false;
    auto* List = New<TWatchedList>(std::vector<TTarnObject*>{A, C});
    List->Freed = &Freed;
    auto* Drag = New<TSDrag>(List);
    // B has no DropMask in this test, so it refuses the drop. The armed Copy is never reached and
    // the list is freed.
    Choose("Copy");
    Drop(Drag, B);
    Drag->Finished(Tree, 0, 0, true);
    EXPECT_EQ(Shown.Shows, 0);
    EXPECT_TRUE(Freed);
}

TEST_F(BrowserCommandsTest, DropForgetsObjectsDeletedWhileItsMenuIsOpen)
{
    enum TGone { Taker, Dragged, Listed, Unrelated };
    struct {
        const char* Name;
        TGone Gone;
        bool AsList;
        bool Forgotten;
    } Cases[] = {
        {"the target", Taker, false, true},
        {"the dragged object", Dragged, false, true},
        {"an object of the dragged list", Listed, true, true},
        {"another object", Unrelated, true, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // All of Root's children go, fixture rows included, so each pass works only with its own
        // four items.
        Root->ClearSubObjects();
        auto* T = MakeItem<TCommandItem>("Taker", Root);
        auto* X = MakeItem<TCommandItem>("X", Root);
        auto* Y = MakeItem<TCommandItem>("Y", Root);
        auto* Other = MakeItem<TCommandItem>("Other", Root);
        T->DropMask = DA_Copy;
        // T is made after SetUp, so it is hooked to the drop log here.
        T->Drops = &Drops;
        Browser->Rebuild(nullptr, Root, false);
        Drops.clear();
        bool Freed = false;
        TSDrag* Drag = nullptr;
        if (Case.AsList) {
            auto* List = New<TWatchedList>(std::vector<TTarnObject*>{X, Y});
            List->Freed = &Freed;
            Drag = New<TSDrag>(List);
        } else {
            Drag = New<TSDrag>(X, 0, FK_Text);
        }
        // Indexed by TGone, so this order must match the enum's.
        TTarnObject* Gone[] = {T, X, Y, Other};
        bool Cleared = false;
        Choose("Copy", [&] {
            Root->DeleteChild(Gone[Case.Gone], true);
            // Checked right after the deletion, still inside the open menu: the browser must
            // already have dropped its remembered target, source and node.
            Cleared = !TBrowserTestAccess::DropTarget(Browser) && !TBrowserTestAccess::DropSource(Browser) &&
                      !TBrowserTestAccess::DropNodeObject(Browser);
        });
        Drop(Drag, T);
        Drag->Finished(Tree, 0, 0, true);
        EXPECT_EQ(Cleared, Case.Forgotten);
        EXPECT_EQ(Drops.empty(), Case.Forgotten);
        if (Case.AsList && Case.Forgotten) {
            EXPECT_TRUE(Freed) << "no action took the list";
        }
        if (Case.AsList && !Case.Forgotten && !Drops.empty()) {
            EXPECT_FALSE(Freed) << "the list went to the object model";
            // The list went to DropObjects, so the logged source is freed here.
            Drops.front().Source->Free();
        }
    }
}

TEST_F(BrowserCommandsTest, RowsDraggedOntoARowAreDroppedByTheChoiceOfTheDropMenu)
{
    struct {
        const char* Name;
        bool Both;
        const char* Choice;
        const char* Offered;
        std::vector<std::string> LeftInRoot;
        std::vector<std::string> UnderB;
    } Cases[] = {
        {"one row, Copy", false, "Copy", "Copy A to B", {"A", "B", "C"}, {"Copy of A"}},
        {"one row, Move", false, "Move", "Move A to B", {"B", "C"}, {"A"}},
        {"two rows, Move", true, "Move", "Move Collection of 2 Dimmers to B", {"B"}, {"A", "C"}},
        {"two rows, Cancel", true, "Cancel", "Copy Collection of 2 Dimmers to B", {"A", "B", "C"}, {}},
    };
    bool Freed = false;
    // Installed once. Each pass resets Freed.
    WatchDraggedLists(Freed);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Root->ClearSubObjects();
        A = MakeItem<TCommandItem>("A", Root);
        B = MakeItem<TCommandItem>("B", Root);
        C = MakeItem<TCommandItem>("C", Root);
        B->DropMask = DA_Copy | DA_Move;
        // The object model copies or moves into B, so the names under B show the result.
        B->ModelDrops = true;
        ShowList(false);
        if (Case.Both)
            Select({A, C});
        else
            Focus(A);
        Freed = false;
        Choose(Case.Choice);
        // A is always the pressed row. With both rows selected, the drag carries A and C.
        DragRow(A, B);

        EXPECT_EQ(Shown.Shows, 1);
        // The Cancel case still shows a Copy item, since B offers both Copy and Move.
        EXPECT_NE(std::find(Shown.Captions.begin(), Shown.Captions.end(), Case.Offered), Shown.Captions.end());
        EXPECT_EQ(Names(Root), Case.LeftInRoot);
        EXPECT_EQ(Names(B), Case.UnderB);
        // A dragged list is freed once the drop is over, whether it was moved or cancelled.
        EXPECT_EQ(Freed, Case.Both) << "a dragged list goes with the drop";
        EXPECT_EQ(ActiveDragObject(), nullptr);
        // The drag ended completely: no drag object remains and the tree left its dragging state.
        EXPECT_FALSE(Tree->HasState(tsKitDragging));
    }
}

TEST_F(BrowserCommandsTest, TreeTakesOnlyTheBrowsersOwnDragObjects)
{
    ShowList(false);
    B->DropMask = DA_Copy;
    std::unique_ptr<TDragControlObject, TObjectDeleter> Foreign(New<TDragControlObject>(Tree));
    std::unique_ptr<TSDrag, TObjectDeleter> Own(New<TSDrag>(A, 0, FK_Text));
    Choose("Copy");
    EXPECT_FALSE(TBrowserTestAccess::CanDropOnRow(Browser, Foreign.get(), Browser->FindNode(B), {}, dmOnNode));
    EXPECT_FALSE(TBrowserTestAccess::CanDropOnRow(Browser, nullptr, Browser->FindNode(B), {}, dmOnNode));
    // A drag object that is not the browser's own, or none at all, is refused without asking any
    // object.
    EXPECT_EQ(DropQuestions, 0);
    EXPECT_TRUE(TBrowserTestAccess::CanDropOnRow(Browser, Own.get(), Browser->FindNode(B), {}, dmOnNode));
    // Even the browser's own drag is refused when there is no row to drop on.
    EXPECT_FALSE(TBrowserTestAccess::CanDropOnRow(Browser, Own.get(), nullptr, {}, dmOnNode));

    Drop(Foreign.get(), B);
    EXPECT_EQ(Shown.Shows, 0);
    EXPECT_TRUE(Drops.empty());

    bool Accept = true;
    DWORD Effect = DROPEFFECT_COPY;
    TBrowserTestAccess::STreeView1DragOver(Browser, Tree, Foreign.get(), {}, dsDragMove, TPoint{5, 5}, dmOnNode, Effect,
                                           Accept);
    // Dragging the foreign object over the tree is not accepted either.
    EXPECT_FALSE(Accept);
    std::vector<uint16_t> Formats;
    TBrowserTestAccess::STreeView1DragDrop(Browser, Tree, Foreign.get(), nullptr, Formats, {}, TPoint{5, 5}, Effect,
                                           dmOnNode);
    // Its drop on the tree drops nothing.
    EXPECT_TRUE(Drops.empty());
}

TEST_F(BrowserCommandsTest, RowsWhoseObjectsRefuseTheDragDoNotAcceptIt)
{
    ShowList(false);
    std::unique_ptr<TSDrag, TObjectDeleter> Own(New<TSDrag>(A, 0, FK_Text));
    EXPECT_FALSE(TBrowserTestAccess::CanDropOnRow(Browser, Own.get(), Browser->FindNode(C), {}, dmOnNode));
    // C has no DropMask, so the inherited CanDrop refuses. The count shows the object was asked.
    EXPECT_GT(DropQuestions, 0);
}

// ---- a box ----

class BrowserCommandsBoxTest : public BoxBrowserFixture {
protected:
    void TearDown() override
    {
        // Clears the tracker before the base teardown, like the main fixture.
        SetPopupMenuTracker({});
        BoxBrowserFixture::TearDown();
    }
};

TEST_F(BrowserCommandsBoxTest, IdentifyInABoxsMenuSendsIdentify)
{
    int Offered = 0;
    // Chooses only an exact "Identify" among the top-level items, counting each offer.
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        for (int I = 0; I < Menu->Items()->Count(); ++I)
            if (Menu->Items()->Items(I)->Caption() == "Identify") {
                ++Offered;
                return Menu->Items()->Items(I);
            }
        return nullptr;
    });
    Focus(Box);
    TRect R = Tree->GetDisplayRect(Browser->FindNode(Box), -1, false);
    TPoint Screen = Tree->ClientToScreen({R.Left + 20, (R.Top + R.Bottom) / 2});
    Tree->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree->Handle()), PointToLParam(Screen));

    EXPECT_EQ(Offered, 1);
    ASSERT_EQ(Socket->Sent.size(), 1u);
    EXPECT_EQ(Socket->Sent[0].Port, KelCommandPort);
    // One datagram went to the command port, carrying the Identify command for this box's Mac with
    // no further data.
    EXPECT_EQ(Socket->Sent[0].Bytes, KelCommand(KO_Identify, Box->Mac(), {}));
}

TEST_F(BrowserCommandsBoxTest, AFirstRightClickOnATwoPortBoxAfterAnEightPortBoxsFarColumnOffersIdentify)
{
    keltest::TReplyFields F = keltest::SampleReplyFields(8);
    F.Mac[5] = 3;
    // A second box that reports eight ports, told apart from the first by the last Mac byte and
    // its address.
    BoxRoot->HandleReply(keltest::StatusReply(KO_Status8, F), IpOfOctets(127, 0, 0, 3));
    ASSERT_EQ(BoxRoot->GetSubCount(), 2);
    Focus(BoxRoot->GetSubObject(1));
    // Column 20 exists only while the eight-port box's row sets the header, and the assertion
    // below checks that.
    Tree->SetFocusedColumn(20);
    Tree->Invalidate();
    Tree->Update();
    ASSERT_GT(Tree->Header()->Columns()->Count(), 20);
    int Offered = 0;
    SetPopupMenuTracker([&](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        for (int I = 0; I < Menu->Items()->Count(); ++I)
            if (Menu->Items()->Items(I)->Caption() == "Identify") {
                ++Offered;
                return Menu->Items()->Items(I);
            }
        return nullptr;
    });
    // Column 0 of the first box's row, whose columns are fewer than those the header shows.
    const TRect R = Tree->GetDisplayRect(Browser->FindNode(Box), 0, false);
    const TPoint Screen = Tree->ClientToScreen({R.Left + 20, (R.Top + R.Bottom) / 2});
    Tree->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tree->Handle()), PointToLParam(Screen));

    EXPECT_EQ(Offered, 1);
    ASSERT_EQ(Socket->Sent.size(), 1u);
    EXPECT_EQ(Socket->Sent[0].Bytes, KelCommand(KO_Identify, Box->Mac(), {}));
}

TEST_F(BrowserCommandsBoxTest, BoxesCannotBeDeletedFromTheirRoot)
{
    for (uint8_t N = 3; N <= 6; ++N) {
        keltest::TReplyFields F = keltest::SampleReplyFields(2);
        F.Mac[5] = N;
        // Adds four more boxes, each with its own last Mac byte and address, 3 to 6, giving five
        // boxes under the root.
        BoxRoot->HandleReply(keltest::StatusReply(KO_Status, F), IpOfOctets(127, 0, 0, N));
    }
    ASSERT_EQ(BoxRoot->GetSubCount(), 5);
    Focus(BoxRoot->GetSubObject(0));
    for (int32_t I = 1; I < 5; ++I)
        Tree->SetSelected(Browser->FindNode(BoxRoot->GetSubObject(I)), true);
    ASSERT_EQ(Tree->SelectedCount(), 5u);
    std::string Shown;
    ScriptedDialogs().AnswerShowModal([&](TObject* Form) {
        if (auto* Dialog = dynamic_cast<TMessageForm*>(Form))
            Shown = Dialog->Message()->Caption();
        return mrOk;
    });
    Browser->Delete1Click(nullptr);
    // The root keeps its boxes, so deleting the selection shows the error and removes nothing.
    EXPECT_EQ(Shown, "Some items can not be deleted!");
    EXPECT_EQ(BoxRoot->GetSubCount(), 5);
}

TEST_F(BrowserCommandsBoxTest, NoRowTakesABoxOrBoxesDraggedOntoIt)
{
    keltest::TReplyFields F = keltest::SampleReplyFields(8);
    F.Mac[5] = 3;
    BoxRoot->HandleReply(keltest::StatusReply(KO_Status8, F), IpOfOctets(127, 0, 0, 3));
    ASSERT_EQ(BoxRoot->GetSubCount(), 2);
    TTarnObject* Other = BoxRoot->GetSubObject(1);
    // The drag of the focused box, then of both boxes selected: neither box nor the root
    // above them takes it, above, on or below a row, so the tree never drops it.
    for (bool Both : {false, true}) {
        Focus(Box);
        if (Both)
            Tree->SetSelected(Browser->FindNode(Other), true);
        TDragObject* Started = nullptr;
        TBrowserTestAccess::STreeView1StartDrag(Browser, Tree, Started);
        auto* Drag = dynamic_cast<TSDrag*>(Started);
        ASSERT_NE(Drag, nullptr);
        for (TTarnObject* On : {static_cast<TTarnObject*>(Box), Other})
            for (TDropMode Mode : {dmAbove, dmOnNode, dmBelow}) {
                SCOPED_TRACE(Drag->Payload()->GetDisplayName() + " onto " + On->GetDisplayName());
                EXPECT_FALSE(TBrowserTestAccess::CanDropOnRow(Browser, Drag, Browser->FindNode(On), {}, Mode));
            }
        // Ends each drag with no drop, so the pass leaves no drag running.
        Drag->Finished(Tree, 0, 0, false);
    }
    EXPECT_EQ(BoxRoot->GetSubCount(), 2);
    // No box was sent a command by any of the drag questions.
    EXPECT_TRUE(Socket->Sent.empty());
}

}  // namespace
