// The toolkit's drag and drop: the target hears enter, move and leave through CM_DRAG and
// decides whether it accepts; the drop goes to it only when it accepts; the control that
// started the drag hears the end with the target that took it.
#include "platform/ui/DragDrop.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/ImageList.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PressCut.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {
// Converts the control's client centre to screen coordinates with integer halves; for the 60 by 40
// boxes the client point is 30,20, which is why the target's log entries read 30,20.
TPoint CentreOnScreen(TControl* Control)
{
    return Control->ClientToScreen({Control->Width() / 2, Control->Height() / 2});
}

// A drag object of the application's own: it frees itself when the drag ends.
class TPayloadDrag : public TDragObject {
    TARN_CLASS(TPayloadDrag, TDragObject)
public:
    // FLog refers to the fixture's Log, so the fixture must outlive every drag object built on it.
    explicit TPayloadDrag(std::vector<std::string>& Log) : FLog(Log) {}

    // Logs whether a target was given and whether it accepted, then frees the object itself; after
    // this returns only the log is read, never the object.
    void Finished(TObject* Target, int, int, bool Accepted) override
    {
        FLog.push_back(std::string("finished ") + (Target ? "on target" : "nowhere") + (Accepted ? " accepted" : ""));
        Free();
    }

private:
    std::vector<std::string>& FLog;
};

// A control's drag that shows the given images.
struct TImageDrag : TDragControlObjectEx {
    TImageDrag(TControl* Control, TDragImageList* List) : TDragControlObjectEx(Control), Images(List) {}
    // Returns the list the test built, so the test can ask that same list whether it is dragging.
    TDragImageList* GetDragImages() override { return Images; }
    TDragImageList* Images;
};

// Builds a list with one blank 16 by 16 image so a drag has something to show; the bitmap is freed
// right after it is added, and the caller frees the list.
TDragImageList* MakeDragImages()
{
    auto* Images = New<TDragImageList>(nullptr);
    Images->SetSize(16, 16);
    TBitmap* Picture = New<TBitmap>();
    Picture->SetSize(16, 16);
    Images->Add(Picture, nullptr);
    Picture->Free();
    return Images;
}

class DragDropTest : public testing::Test {
protected:
    void SetUp() override
    {
        Form = MakeForm(300, 120);
        // Source at 10,10 and Target at 150,10 are in form coordinates, so their centres are 40,30
        // and 180,30, the points the press-driven tests use.
        Source = Place<TTestBox>(Form, 10, 10, 60, 40, "Source");
        Target = Place<TTestBox>(Form, 150, 10, 60, 40, "Target");
        Shape = Place<TTestShape>(Form, 150, 70, 60, 30, "Shape");
        Form->Show();
        // Pumping lets the form's windows appear before anything is dragged over them.
        Pump();
        Target->OnDragOver = [this](TObject*, TObject* From, int X, int Y, TDragState State, bool& Accept) {
            // The array is indexed by the drag state, so the states must run enter, leave, move in
            // that order.
            static const char* Names[] = {"enter", "leave", "move"};
            Log.push_back(std::string("over ") + Names[State] + " " + std::to_string(X) + "," + std::to_string(Y));
            // Refuses while Accepting is false, and refuses any dragged object other than the
            // source itself or the payload a test set.
            Accept = Accepting && (From == Source || From == Payload);
        };
        Target->OnDragDrop = [this](TObject*, TObject* From, int X, int Y) {
            Log.push_back(std::string("drop ") + (From == Source ? "source " : "payload ") + std::to_string(X) + "," +
                          std::to_string(Y));
        };
        // Reports "target" only when the end names Target; any other control, the shape too, logs
        // as "nil".
        Source->OnEndDrag = [this](TObject*, TObject* On, int X, int Y) {
            Log.push_back(std::string("end ") + (On == Target ? "target " : "nil ") + std::to_string(X) + "," +
                          std::to_string(Y));
        };
        // The pointer starts on the source's centre, where an immediate BeginDrag picks up the
        // drag.
        Mouse->SetCursorPos(CentreOnScreen(Source));
    }
    void TearDown() override
    {
        // Cancels a drag a failing test left running, so it cannot reach into the next test's
        // controls.
        if (ActiveDragObject())
            DragDone(false);
        // Form may already be null when a test freed it itself.
        if (Form)
            Form->Free();
    }

    TForm* Form = nullptr;
    TTestBox* Source = nullptr;
    TTestBox* Target = nullptr;
    TTestShape* Shape = nullptr;
    // Payload stays null unless a test's OnStartDrag makes its own drag object; the accept rule
    // compares against it.
    TObject* Payload = nullptr;
    bool Accepting = true;
    std::vector<std::string> Log;
};
}

TEST_F(DragDropTest, AnAcceptedDropReachesTheTargetAndTheSourceHearsTheEnd)
{
    // Passing true starts the drag at once, with no threshold.
    Source->BeginDrag(true);
    EXPECT_TRUE(Source->Dragging());
    DragTo(CentreOnScreen(Target));
    DragDone(true);

    // Leave comes before the drop, and the source's end comes last, all at the target's client
    // centre.
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 30,20", "over move 30,20", "over leave 30,20", "drop source 30,20",
                                             "end target 30,20"}));
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(ActiveDragObject(), nullptr);
}

TEST_F(DragDropTest, ARefusedDropIsNotDeliveredAndTheEndHasNoTarget)
{
    Accepting = false;
    Source->BeginDrag(true);
    DragTo(CentreOnScreen(Target));
    DragDone(true);

    // The end still reports the release point, but with no target since the drop was refused.
    EXPECT_EQ(Log.back(), "end nil 30,20");
    EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const std::string& S) { return S.starts_with("drop"); }), 0);
}

TEST_F(DragDropTest, APendingDragStartsOnlyBeyondTheThreshold)
{
    TPoint Start = CentreOnScreen(Source);
    Source->BeginDrag(false, 5);
    // Four pixels on each axis stays inside the five-pixel threshold, so the drag is still only
    // pending.
    DragTo({Start.X + 4, Start.Y - 4});
    EXPECT_FALSE(DragStarted());
    DragTo(CentreOnScreen(Target));
    EXPECT_TRUE(DragStarted());
    // The first event the target hears is the enter at its centre; nothing reached it while the
    // drag was pending.
    EXPECT_EQ(Log.front(), "over enter 30,20");
}

// A drag pressed on its control whose mouse another window takes, or that the focus leaves,
// ends with no drop; one slid onto the target and let go there drops. The next drag drops.
TEST_F(DragDropTest, ADragWhoseMouseIsTakenAwayDropsNothing)
{
    Source->SetDragMode(dmAutomatic);
    // Counts drop entries in the log, which is cleared before each press.
    auto Drops = [this] {
        return std::count_if(Log.begin(), Log.end(), [](const std::string& S) { return S.starts_with("drop"); });
    };
    const POINT OnSource{40, 30};
    const POINT OnTarget{180, 30};
    TSecondWindow Second;
    // Each way of ending the press runs on a form brought to the front; only a press slid off the
    // source onto the target drops, and a normal drag right after must still drop once, showing
    // the broken press left no drag behind.
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Log.clear();
        Second.PressAndEnd(How, Form->Handle(), OnSource, OnTarget);
        EXPECT_EQ(Drops(), How == TPressEnd::SlidOff ? 1 : 0);
        EXPECT_EQ(ActiveDragObject(), nullptr);
        Log.clear();
        DragAt(Form->Handle(), OnSource, OnTarget, [] {});
        EXPECT_EQ(Drops(), 1);
    }
}

TEST_F(DragDropTest, AWindowlessControlIsATargetOfItsOwn)
{
    std::vector<std::string> ShapeLog;
    // The shape has no window of its own yet hears the drag's enter, move and leave in its own
    // client coordinates, 5,6 here.
    Shape->OnDragOver = [&](TObject*, TObject*, int X, int Y, TDragState State, bool& Accept) {
        ShapeLog.push_back(std::to_string(State) + " " + std::to_string(X) + "," + std::to_string(Y));
        Accept = true;
    };
    Shape->OnDragDrop = [&](TObject*, TObject* From, int, int) { ShapeLog.push_back(From == Source ? "drop" : "?"); };
    Source->BeginDrag(true);
    DragTo(Shape->ClientToScreen({5, 6}));
    DragDone(true);

    // By the fixture's name order, 0, 2 and 1 are enter, move and leave.
    EXPECT_EQ(ShapeLog, (std::vector<std::string>{"0 5,6", "2 5,6", "1 5,6", "drop"}));
    // The end logs "nil" because the fixture's handler names only Target, even though the shape
    // took the drop.
    EXPECT_EQ(Log.back(), "end nil 5,6");
}

TEST_F(DragDropTest, ADragObjectOfTheApplicationTravelsAsItselfAndEndsItself)
{
    // The handler replaces the default drag object; Payload lets the target's accept rule and drop
    // log recognise it.
    Source->OnStartDrag = [this](TObject*, TDragObject*& Object) {
        Object = New<TPayloadDrag>(Log);
        Payload = Object;
    };
    Source->BeginDrag(true);
    DragTo(CentreOnScreen(Target));
    DragDone(true);

    EXPECT_NE(std::find(Log.begin(), Log.end(), "drop payload 30,20"), Log.end());
    // The object ends itself, and the control that started the drag hears the end too.
    ASSERT_GE(Log.size(), 2u);
    // The object's own Finished runs before the source's OnEndDrag.
    EXPECT_EQ(Log[Log.size() - 2], "finished on target accepted");
    EXPECT_EQ(Log.back(), "end target 30,20");
}

TEST_F(DragDropTest, ThePointerAndEscapeDriveTheDragThroughItsCaptureWindow)
{
    Source->BeginDrag(true);
    // The started drag holds the mouse capture, so pointer moves reach it wherever the cursor
    // goes.
    EXPECT_NE(GetCapture(), nullptr);
    Mouse->SetCursorPos(CentreOnScreen(Target));
    // Moving the real cursor and pumping yields a move over the target without calling DragTo.
    Pump();
    EXPECT_EQ(Log.back(), "over move 30,20");

    // Escape, pressed in the focused control, cancels.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
    // The posted key down's lParam of 1 is a repeat count of one; pumping delivers it, and the
    // drag ends with no target and no drop.
    Pump();
    EXPECT_EQ(ActiveDragObject(), nullptr);
    EXPECT_EQ(Log.back(), "end nil 30,20");
    EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const std::string& S) { return S.starts_with("drop"); }), 0);
}

TEST_F(DragDropTest, AFormCannotBeDraggedAsAControl)
{
    // A form with the default drag kind throws here, while the docking test drags a form whose
    // drag kind is dkDock.
    EXPECT_THROW(Form->BeginDrag(true), EInvalidOperation);
}

TEST(Docking, AFormDraggedOntoADockSiteDocksWhereItWasDroppedAndFloatsAgain)
{
    // Host and Tool are separate top-level forms at different screen spots; the tool becomes
    // dockable only through dkDock.
    TForm* Host = MakeForm(300, 200, 40, 40);
    auto* Site = Place<TTestBox>(Host, 10, 10, 200, 150, "Site");
    Site->SetDockSite(true);
    TForm* Tool = MakeForm(120, 80, 420, 40);
    Tool->SetBorderStyle(bsToolWindow);
    Tool->SetDragKind(dkDock);
    std::vector<std::string> Log;
    Site->OnDockOver = [&](TObject*, TDragDockObject*, int, int, TDragState State, bool& Accept) {
        static const char* Names[] = {"enter", "leave", "move"};
        Log.push_back(std::string("over ") + Names[State]);
        Accept = true;
    };
    Site->OnDockDrop = [&](TObject*, TDragDockObject* Source, int, int) {
        Log.push_back(Source->Control() == Tool ? "drop tool" : "drop ?");
    };
    Tool->OnEndDock = [&](TObject*, TObject* Target, int, int) { Log.push_back(Target == Site ? "end site" : "end nil"); };
    Host->Show();
    Tool->Show();
    Pump();

    // Grabs the tool at its client point 10,10.
    Mouse->SetCursorPos(Tool->ClientToScreen({10, 10}));
    Tool->BeginDrag(true);
    DragTo(Site->ClientToScreen({50, 40}));
    DragDone(true);

    EXPECT_EQ(Log, (std::vector<std::string>{"over enter", "over move", "over leave", "drop tool", "end site"}));
    EXPECT_EQ(Tool->Parent(), Site);
    EXPECT_EQ(Tool->HostDockSite(), Site);
    EXPECT_FALSE(Tool->Floating());
    // The expected 40,30 is the drop point 50,40 in the site less the 10,10 at which the tool was
    // grabbed.
    EXPECT_EQ(Tool->Left(), 40);
    EXPECT_EQ(Tool->Top(), 30);
    // Docking also reparents the native window and makes it a child, not just the toolkit's
    // Parent.
    EXPECT_EQ(GetParent(Tool->Handle()), Site->Handle());
    EXPECT_TRUE(GetWindowLongA(Tool->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(Tool->Handle()));

    // Floating takes the tool back to a top-level window at the given bounds, still visible.
    Tool->ManualFloat(Bounds(500, 300, Tool->Width(), Tool->Height()));
    EXPECT_TRUE(Tool->Floating());
    EXPECT_EQ(Tool->Parent(), nullptr);
    EXPECT_FALSE(GetWindowLongA(Tool->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(IsWindowVisible(Tool->Handle()));
    EXPECT_EQ(Tool->Left(), 500);
    Tool->Free();
    Host->Free();
}

// The drop and the drag's end tell of what happened: a handler of either may free the form
// that holds both controls, and the drag ends without touching them; a drop that frees its
// target ends on no target.
TEST_F(DragDropTest, ADropWhoseHandlerFreesTheFormEndsTheDragWithoutIt)
{
    enum TFrees : uint8_t { FormAtDrop, FormAtEnd, TargetAtDrop };
    const std::pair<const char*, TFrees> Cases[] = {
        {"OnDragDrop frees the form", FormAtDrop},
        {"OnEndDrag frees the form", FormAtEnd},
        {"OnDragDrop frees the target", TargetAtDrop},
    };
    for (const auto& [What, Frees] : Cases) {
        SCOPED_TRACE(What);
        // A case that freed the form leaves Form null, so SetUp builds a fresh form before the
        // next case.
        if (!Form)
            SetUp();
        Source->SetDragMode(dmAutomatic);
        ASSERT_TRUE(BringToFront(Form->Handle()));
        const HWND Wnd = Form->Handle();
        // EndedOn starts as Source, a value no end reports, so a null afterwards shows the end was
        // heard and named no target.
        TObject* EndedOn = Source;
        {
            // The watch's scope spans only the drag and the wait, ending before the checks.
            TFreedMemoryWatch Watch;
            if (Frees == FormAtEnd)
                Source->OnEndDrag = FreeingHandler(Form);
            else if (Frees == FormAtDrop)
                Target->OnDragDrop = FreeingHandler(Form);
            else
                Target->OnDragDrop = FreeingHandler(Target);
            // Only the target case records where the end landed; the form cases free both controls
            // with the form.
            if (Frees == TargetAtDrop)
                Source->OnEndDrag = [&](TObject*, TObject* On, int, int) { EndedOn = On; };
            // Presses at the source's centre, 40,30, and releases at the target's, 180,30.
            DragAt(Wnd, {40, 30}, {180, 30}, [] {});
            // Pumps until Form or Target reads null, with 5000 as the limit.
            PumpUntil([&] { return Form == nullptr || Target == nullptr; }, 5000);
        }
        EXPECT_EQ(ActiveDragObject(), nullptr);
        // Neither the drag object nor the dragged control survives the freeing.
        EXPECT_EQ(DragControl(), nullptr);
        if (Frees == TargetAtDrop) {
            EXPECT_EQ(Target, nullptr);
            EXPECT_EQ(EndedOn, nullptr);
        } else {
            EXPECT_EQ(Form, nullptr);
        }
    }
}

TEST_F(DragDropTest, ATargetFreedDuringTheDragIsForgotten)
{
    TObject* EndedOn = Source;
    Source->OnEndDrag = [&](TObject*, TObject* On, int, int) { EndedOn = On; };
    Source->BeginDrag(true);
    DragTo(CentreOnScreen(Target));
    // Frees the target while the drag is over it; Target is nulled next so TearDown and the
    // handlers do not reach it.
    Target->Free();
    Target = nullptr;
    // Then moves to 250,100 on the form, clear of every box, before dropping.
    DragTo(Form->ClientToScreen({250, 100}));
    DragDone(true);
    EXPECT_EQ(EndedOn, nullptr);
}

// A target whose own handler frees it as the drag enters it or moves over it is forgotten:
// the drag goes on over nothing and ends without it.
TEST_F(DragDropTest, ATargetFreedByItsOwnHandlerOfTheDragIsForgotten)
{
    // Two cases: the target frees itself on the enter, or on the first move.
    for (const TDragState When : {dsDragEnter, dsDragMove}) {
        SCOPED_TRACE(When == dsDragEnter ? "as the drag enters" : "as the drag moves over it");
        if (!Form)
            SetUp();
        TObject* EndedOn = Source;
        Source->OnEndDrag = [&](TObject*, TObject* On, int, int) { EndedOn = On; };
        // std::exchange nulls Target before Free runs, so the fixture's handlers never see the
        // freed pointer.
        Target->OnDragOver = [&, When](TObject*, TObject*, int, int, TDragState State, bool& Accept) {
            Accept = true;
            if (State == When)
                std::exchange(Target, nullptr)->Free();
        };
        {
            TFreedMemoryWatch Watch;
            Source->BeginDrag(true);
            // 180,30 enters the target, 185,32 moves inside it, and 250,100 lies over no box.
            DragTo(Form->ClientToScreen({180, 30}));
            DragTo(Form->ClientToScreen({185, 32}));
            DragTo(Form->ClientToScreen({250, 100}));
            DragDone(true);
        }
        EXPECT_EQ(Target, nullptr);
        EXPECT_EQ(EndedOn, nullptr);
        EXPECT_EQ(ActiveDragObject(), nullptr);
        // The form is freed and nulled here so the next case's SetUp builds a new one and TearDown
        // skips it.
        Form->Free();
        Form = nullptr;
    }
}

TEST_F(DragDropTest, TheDragImagesOfTheDragShowWhileItRuns)
{
    TDragImageList* Images = MakeDragImages();
    Source->OnStartDrag = [&](TObject*, TDragObject*& Object) { Object = New<TImageDrag>(Source, Images); };
    Source->BeginDrag(true);
    DragTo(CentreOnScreen(Target));
    // The images show while the drag runs and stop once it is done.
    EXPECT_TRUE(Images->Dragging());
    DragDone(true);
    EXPECT_FALSE(Images->Dragging());
    // The drag freed its own drag object; the source still hears the end.
    EXPECT_EQ(Log.back(), "end target 30,20");
    // The test made the list, so it frees it.
    Images->Free();
}

// A drag started by a press whose OnStartDrag, or a target's OnDragOver, disables or hides the
// dragged control ends there: no image or drag cursor left, the mouse free, no drop, and the
// control hears the end once.
TEST_F(DragDropTest, ADragWhoseControlIsDisabledOrHiddenByItsHandlersEnds)
{
    enum TStart { Automatic, AtOnce, PastThreshold };
    const struct {
        const char* Name;
        TStart Start;
    } Starts[] = {{"automatic", Automatic},
                  {"begun by OnMouseDown", AtOnce},
                  {"begun past a threshold", PastThreshold}};
    TDragImageList* Images = MakeDragImages();
    // Keeps the fixture's handler so the wrapper below still logs, and restores it after each
    // case.
    const auto OverTarget = Target->OnDragOver;
    const auto Count = [this](const char* Head) {
        return std::count_if(Log.begin(), Log.end(), [Head](const std::string& S) { return S.starts_with(Head); });
    };
    // Every start kind is tried with the cut made by OnStartDrag and by the target's OnDragOver,
    // for each kind of cut.
    for (const auto& Start : Starts)
        for (const bool ByOver : {false, true})
            for (const TPressCut Cut : AllPressCuts) {
                SCOPED_TRACE(testing::Message() << Start.Name << ", " << PressCutName(Cut)
                                                << (ByOver ? " by the target's OnDragOver" : " by OnStartDrag"));
                Log.clear();
                bool Cutting = false;
                // Cutting makes the cut run once per case, though OnDragOver fires for each drag
                // event.
                const auto CutSource = [&] {
                    if (!std::exchange(Cutting, true))
                        CutPress(Source, Cut);
                };
                Source->SetDragMode(Start.Start == Automatic ? dmAutomatic : dmManual);
                // Manual starts begin the drag from the press itself, either at once or after five
                // pixels.
                if (Start.Start != Automatic)
                    Source->OnMouseDown = [this, &Start](TObject*, TMouseButton, TShiftState, int, int) {
                        Source->BeginDrag(Start.Start == AtOnce, 5);
                    };
                Source->OnStartDrag = [&](TObject*, TDragObject*& Object) {
                    Object = New<TImageDrag>(Source, Images);
                    if (!ByOver)
                        CutSource();
                };
                Target->OnDragOver = [&](TObject* Sender, TObject* From, int X, int Y, TDragState State, bool& Accept) {
                    OverTarget(Sender, From, X, Y, State, Accept);
                    if (ByOver)
                        CutSource();
                };
                ASSERT_TRUE(BringToFront(Form->Handle()));
                // Dragging and ImagesShown start at values the checks reject, so they pass only if
                // the probe ran during the drag and saw both cleared.
                bool Dragging = true;
                HWND Captured = nullptr;
                bool ImagesShown = true;
                HCURSOR Cursor = nullptr;
                // The probe records the drag object, capture, images and cursor from inside
                // DragAt.
                DragAt(Form->Handle(), {40, 30}, {180, 30}, [&] {
                    Dragging = ActiveDragObject() != nullptr;
                    Captured = GetCapture();
                    ImagesShown = Images->Dragging();
                    Cursor = GetCursor();
                });
                // Pumping delivers anything the release left queued before the checks.
                Pump();
                EXPECT_TRUE(Cutting);
                EXPECT_FALSE(Dragging);
                EXPECT_EQ(Captured, nullptr);
                EXPECT_FALSE(ImagesShown);
                // The cursor must be neither drag cursor, showing none was left behind.
                EXPECT_NE(Cursor, CursorHandle(crDrag));
                EXPECT_NE(Cursor, CursorHandle(crNoDrop));
                EXPECT_EQ(Count("drop"), 0);
                // The source hears exactly one end even though its drag was cut short.
                EXPECT_EQ(Count("end"), 1);
                EXPECT_EQ(ActiveDragObject(), nullptr);
                // Handlers are restored and the cut undone so the next case starts from the
                // fixture's handlers on an uncut source.
                Source->OnStartDrag = nullptr;
                Target->OnDragOver = OverTarget;
                UndoCut(Source);
            }
    Images->Free();
}
