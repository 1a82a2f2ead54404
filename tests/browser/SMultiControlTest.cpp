/*
 * Tests the field control TTarnControl and its plainer relative TTrnControl. Binding an object
 * shows a field's text, or what OnGetFF gives, and subscribes to the status list for the object's
 * real-time side according to the status and data masks. The tests also cover a left drag past
 * five pixels that starts a field drag, a right drag that steps the field while the control hooks
 * its form, push-down state, keypad entry on a double click, execute commands, Assign and drop
 * acceptance. Painting is checked through pixels of a printed image and of a screen capture. The
 * MultiControls fixture shows a 300 by 200 form with a byte-field control at 40,40, and Post
 * queues mouse messages to the form in client coordinates, which Pump then delivers in order.
 */
#include "browser/SMultiControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "browser/Drag.h"
#include "browser/InputBox.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnMenus.h"
#include "tarnobject/core/SConstants.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/browser/FieldTestObject.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {

// StatusMask is a single status bit. DataMask covers both 0x02, the change the tests add before a
// delivery, and 0x04, the bit used alone in one case.
constexpr TStBits StatusMask = 0x01;
constexpr TDtBits DataMask = 0x06;

// An object without a real-time side.
class TPlainObject : public TTarnObject {
    TARN_CLASS(TPlainObject, TTarnObject)
};

// Answers a drop question with itself (or nobody) and the actions it allows.
class TDropObject : public TFieldObject {
    TARN_CLASS(TDropObject, TFieldObject)
public:
    uint16_t Allowed = 0;
    bool Takes = true;
    uint16_t AskedWith = 0;

    // Records the actions it was asked with and replaces them with Allowed. It returns itself as
    // the taker, or nobody when Takes is false.
    TTarnObject* CanDrop(TTarnObject*, uint16_t& Actions, uint8_t, TDropInfo&) override
    {
        AskedWith = Actions;
        Actions = Allowed;
        return Takes ? this : nullptr;
    }
};

// The drop question of the toolkit's drag and drop, asked directly.
class TDropProbe : public TTarnControl {
    TARN_CLASS(TDropProbe, TTarnControl)
public:
    using TTarnControl::TTarnControl;
    using TTarnControl::DragOver;
};

// A control in a designer.
class TDesignedControl : public TTarnControl {
    TARN_CLASS(TDesignedControl, TTarnControl)
public:
    using TTarnControl::TTarnControl;
    // The designing state switches the control to its design-time painting.
    void Design() { IncludeState(csDesigning); }
};

class MultiControls : public StatusListFixture {
protected:
    // Shown and pumped so that the form has a real window before any test posts input to it or
    // captures its image.
    void SetUp() override
    {
        StatusListFixture::SetUp();
        Obj = New<TFieldObject>();
        Form = MakeForm(300, 200);
        Control = Place<TTarnControl>(Form, 40, 40, 60, 24);
        Control->SetFieldKind(FK_Byte);
        Control->SetFieldId(FieldId);
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        // A test may have set the global input box to a box the form owns, so it is cleared before
        // the form frees that box.
        ActiveInputBox = nullptr;
        Form->Free();
        Obj->Free();
        StatusListFixture::TearDown();
    }

    // A point of the control in its form's client coordinates.
    LPARAM At(int X, int Y) const { return MAKELPARAM(Control->Left() + X, Control->Top() + Y); }
    // Posted, not sent: the messages wait in the queue and reach the form in order once a test
    // pumps.
    void Post(uint32_t Msg, WPARAM Keys, int X, int Y) { PostMessageA(Form->Handle(), Msg, Keys, At(X, Y)); }

    TFieldObject* Obj = nullptr;
    TForm* Form = nullptr;
    TTarnControl* Control = nullptr;
};

}

TEST_F(MultiControls, BindingFollowsTheRealTimeSideThroughTheStatusList)
{
    auto* Plain = New<TPlainObject>();
    Plain->SetName("Plain");
    auto* A = New<TFieldObject>();
    auto* B = New<TFieldObject>();
    A->Byte = 7;
    B->Byte = 9;
    Control->SetStatusBits(StatusMask);
    Control->SetStatusDataBits(DataMask);
    // A text field with id 0 makes the caption whatever GetFieldText gives for FK_Text, which
    // these objects answer with their names.
    Control->SetFieldKind(FK_Text);
    Control->SetFieldId(0);
    A->SetName("A");
    B->SetName("B");
    struct TBindCase {
        const char* Name;
        TTarnObject* Target;
        TTarnObject* Subscribed;   // nil: no subscription at all
    };
    const TBindCase Cases[] = {
        {"real-time object", A, A},
        {"plain object", Plain, nullptr},
        {"another real-time object", B, B},
        {"rebound to the first", A, A},
    };
    for (const TBindCase& C : Cases) {
        // Each binding must leave exactly one status-list entry, naming the real-time object and
        // carrying both masks. A plain object gets none, and moving between A and B leaves no
        // stale entry behind.
        BindTrnControl(Control, C.Target);
        EXPECT_EQ(Control->BoundObject(), C.Target) << C.Name;
        EXPECT_EQ(Control->Caption(), C.Target->GetFieldText(FK_Text, 0, 0, 0)) << C.Name;
        TStatusDirty* Entry = TheStatusList->FindListener(Control);
        if (!C.Subscribed) {
            EXPECT_EQ(Entry, nullptr) << C.Name;
            continue;
        }
        ASSERT_NE(Entry, nullptr) << C.Name;
        EXPECT_EQ(Entry->Obj, C.Subscribed) << C.Name;
        EXPECT_EQ(Entry->StatusMask, StatusMask) << C.Name;
        EXPECT_EQ(Entry->DataMask, DataMask) << C.Name;
        // One subscription, moved along: none is left on the other object.
        EXPECT_EQ(TheStatusList->Find(Control, C.Subscribed == A ? B : A), nullptr) << C.Name;
    }

    // A status delivery shows the field again.
    A->SetName("Renamed");
    // 0x02 lies within DataMask, so the delivery reaches the control, which re-reads the name it
    // shows.
    A->AddDataChanges(0x02);
    TheStatusList->Deliver();
    EXPECT_EQ(Control->Caption(), "Renamed");

    // Freeing removes the control's subscription. The pointer is then cleared so no later step of
    // the test touches the freed control.
    Control->Free();
    EXPECT_EQ(TheStatusList->FindListener(Control), nullptr);
    Control = nullptr;
    Plain->Free();
    A->Free();
    B->Free();
}

TEST_F(MultiControls, WithOnGetFFTheEventGivesTheCaptionInsteadOfTheObject)
{
    // The id reaches the event as a single byte, which is why the expected text masks FieldId to
    // its low eight bits.
    Control->OnGetFF = [](TTrnControl*, TSFieldKind Kind, uint8_t Id) {
        return "field " + std::to_string(Kind) + "/" + std::to_string(Id);
    };
    const std::string Expected = "field " + std::to_string(FK_Byte) + "/" + std::to_string(FieldId & 0xFF);
    Control->SetObject(Obj);
    // The object's own text differs from the event's, so a caption taken from the object could not
    // pass by chance.
    EXPECT_NE(Obj->GetFieldText(FK_Byte, FieldId, 0, 0), Expected);
    EXPECT_EQ(Control->Caption(), Expected);
    Control->SetCaption("");
    // Sent directly, with the caption cleared beforehand, so the second match can only come from
    // asking the event again.
    Control->Perform(OM_StatusDirty, 0, 0);
    EXPECT_EQ(Control->Caption(), Expected) << "a status delivery asks the event too";
}

TEST_F(MultiControls, ALeftDragBeyondFivePixelsDragsTheField)
{
    Control->SetObject(Obj);
    struct TMoveCase {
        int DX, DY;
        bool Drags;
    };
    // A move of exactly five pixels along either axis is no drag; six is, upward as well as
    // leftward.
    const TMoveCase Cases[] = {{5, 0, false}, {0, -5, false}, {6, 0, true}, {0, 6, true}, {-6, 0, true}};
    for (const TMoveCase& C : Cases) {
        Post(WM_LBUTTONDOWN, MK_LBUTTON, 20, 10);
        Post(WM_MOUSEMOVE, MK_LBUTTON, 20 + C.DX, 10 + C.DY);
        Pump();
        EXPECT_EQ(Control->Dragging(), C.Drags) << C.DX << "," << C.DY;
        if (C.Drags) {
            auto* Payload = dynamic_cast<TSDrag*>(ActiveDragObject());
            ASSERT_NE(Payload, nullptr);
            EXPECT_EQ(Payload->FieldId(), FieldId);
            EXPECT_EQ(Payload->FieldKind(), FK_Byte);
        }
        // The drag is ended and the button released in every case, so the next case starts from a
        // control at rest.
        Control->EndDrag(false);
        Post(WM_LBUTTONUP, 0, 20, 10);
        Pump();
    }
}

TEST_F(MultiControls, ARightDragStepsTheFieldThroughTheParent)
{
    // Wheel stepping turns a right drag into stepping of the field.
    Control->SetWheelInc(true);
    Control->SetObject(Obj);
    TRecordingListener Notices;
    AddListener(&Notices);
    int FormRightUps = 0;
    Form->OnMouseUp = [&](TObject*, TMouseButton Button, TShiftState, int, int) { FormRightUps += Button == mbRight; };
    // The screen point of the control's middle, where the right drag keeps putting the cursor
    // back.
    const TPoint Centre = Control->ClientToScreen({Control->Width() / 2, Control->Height() / 2});

    Post(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
    // One pixel of movement with the right button held starts the drag. The cursor jumps to the
    // centre and is hidden, and the form takes the capture.
    Post(WM_MOUSEMOVE, MK_RBUTTON, 11, 10);
    Pump();
    EXPECT_TRUE(Control->RightDragging());
    EXPECT_EQ(Mouse->CursorPos(), Centre);
    EXPECT_EQ(Mouse->Capture(), Form->Handle());
    EXPECT_EQ(Screen->Cursor(), crNone);

    // With the cursor three pixels above the centre, the next move steps the byte from 5 to 8 in
    // one write and puts the cursor back at the centre.
    Mouse->SetCursorPos({Centre.X, Centre.Y - 3});
    PostMessageA(Form->Handle(), WM_MOUSEMOVE, MK_RBUTTON, At(30, 9));
    Pump();
    EXPECT_EQ(Obj->Byte, 8);
    EXPECT_EQ(Obj->Writes, 1);
    EXPECT_EQ(Mouse->CursorPos(), Centre);
    const int Before = Notices.Count(OM_DataChanged);
    // The release ends the drag and announces the steps with one OM_DataChanged, after the single
    // write made during the move.
    Post(WM_RBUTTONUP, 0, 30, 12);
    Pump();
    EXPECT_EQ(Notices.Count(OM_DataChanged), Before + 1);
    EXPECT_FALSE(Control->RightDragging());
    EXPECT_EQ(Mouse->Capture(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // The release ended the drag; the form did not see it, and the control is up again.
    EXPECT_EQ(FormRightUps, 0);
    EXPECT_FALSE(Control->PushDown());

    // Freed in the middle of a drag: the form's own procedure is back.
    Post(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
    Post(WM_MOUSEMOVE, MK_RBUTTON, 11, 10);
    Pump();
    ASSERT_TRUE(Control->RightDragging());
    Control->Free();
    Control = nullptr;
    EXPECT_EQ(Mouse->Capture(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    PostMessageA(Form->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(200, 150));
    Pump();
    // The right-up posted after the free reaches the form's OnMouseUp, which it did not while the
    // control was dragging.
    EXPECT_EQ(FormRightUps, 1);
    RemoveListener(&Notices);
}

TEST_F(MultiControls, ReleasingTheLeftButtonEndsARightDragThatTheRightButtonStartsAgain)
{
    Control->SetWheelInc(true);
    Control->SetObject(Obj);
    TRecordingListener Notices;
    AddListener(&Notices);
    const TPoint Centre = Control->ClientToScreen({Control->Width() / 2, Control->Height() / 2});
    // Holds the cursor Pixels above the centre and delivers one move, which steps the byte by that
    // many units.
    auto StepUp = [&](int Pixels) {
        Mouse->SetCursorPos({Centre.X, Centre.Y - Pixels});
        Post(WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 30, 10);
        Pump();
    };
    // The left button held on the control first, so that its release comes to the control.
    Post(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    Post(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 10, 10);
    Post(WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, 11, 10);
    Pump();
    ASSERT_TRUE(Control->RightDragging());
    // Two pixels up take the byte from 5 to 7.
    StepUp(2);
    EXPECT_EQ(Obj->Byte, 7);

    // The release gives up the mouse: the drag ends with it and announces its steps; the
    // right button, still held, starts it again at the next move, with the mouse its own.
    const int Before = Notices.Count(OM_DataChanged);
    Post(WM_LBUTTONUP, MK_RBUTTON, 30, 12);
    Pump();
    EXPECT_EQ(Notices.Count(OM_DataChanged), Before + 1);
    Post(WM_MOUSEMOVE, MK_RBUTTON, 30, 10);
    Pump();
    EXPECT_TRUE(Control->RightDragging());
    EXPECT_EQ(Mouse->Capture(), Form->Handle());
    // One pixel up in the restarted drag takes the byte from 7 to 8, which shows the steps add to
    // the current value.
    StepUp(1);
    EXPECT_EQ(Obj->Byte, 8);

    const int Stepped = Notices.Count(OM_DataChanged);
    Post(WM_RBUTTONUP, 0, 30, 12);
    Pump();
    EXPECT_FALSE(Control->RightDragging());
    EXPECT_EQ(Mouse->Capture(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Notices.Count(OM_DataChanged), Stepped + 1);
    RemoveListener(&Notices);
}

TEST_F(MultiControls, APressWithoutShiftCtrlOrAltPushesTheControlDownUntilTheRelease)
{
    std::vector<bool> Pushes;
    // Records PushDown at each notice, so a press followed by its release yields {true, false}.
    Control->OnPushDown = [&](TObject*) { Pushes.push_back(Control->PushDown()); };
    struct TPressCase {
        const char* Name;
        uint32_t Down, Up;
        WPARAM Keys;
        std::vector<bool> Pushes;
    };
    // A press with Shift or Ctrl held never pushes the control down. Either way the control ends
    // up with PushDown false.
    const TPressCase Cases[] = {
        {"left", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {true, false}},
        {"right", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, {true, false}},
        {"left with Shift", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_SHIFT, {}},
        {"left with Ctrl", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_CONTROL, {}},
    };
    for (const TPressCase& C : Cases) {
        Pushes.clear();
        Post(C.Down, C.Keys, 10, 10);
        Post(C.Up, 0, 10, 10);
        Pump();
        EXPECT_EQ(Pushes, C.Pushes) << C.Name;
        EXPECT_FALSE(Control->PushDown()) << C.Name;
    }
}

// With the real pointer: a left or right press that another window's capture, a slide off
// the control or a focus change ended leaves the control up, with no step drag running, the
// pointer shown and the mouse free; a later move neither drags the field nor steps it.
TEST_F(MultiControls, APressEndedWithoutItsReleaseByTheRealPointerLeavesTheControlUp)
{
    Control->SetWheelInc(true);
    Control->SetObject(Obj);
    // The press point in the form's client coordinates, ten pixels into the control.
    const POINT Press{Control->Left() + 10, Control->Top() + 10};
    // A second window to take the capture or the focus away while the button is down.
    TSecondWindow Second;
    for (const TMouseButton Button : {mbLeft, mbRight}) {
        SCOPED_TRACE(Button == mbLeft ? "left" : "right");
        for (const TPressEnd How : AllPressEnds) {
            SCOPED_TRACE(PressEndName(How));
            ASSERT_TRUE(BringToFront(Form->Handle()));
            const int Before = Obj->Byte;
            // The press happens on the control and is then ended the way How names, with the
            // second point, below the control, as the place to slide to.
            Second.PressAndEnd(How, Form->Handle(), Press, {Press.x, 150}, Button);
            // A left press may have started a field drag before it ended; cancelling it lets the
            // checks concern the press alone.
            if (ActiveDragObject())
                DragDone(false);
            EXPECT_FALSE(Control->PushDown());
            EXPECT_FALSE(Control->RightDragging());
            EXPECT_EQ(Screen->Cursor(), crDefault);
            EXPECT_EQ(Mouse->Capture(), nullptr);
            const int After = Obj->Byte;
            // A right press slid off the control may have stepped the field on its way out, so the
            // value must stay put only in the other cases.
            if (Button == mbLeft || How != TPressEnd::SlidOff) {
                EXPECT_EQ(After, Before);
            }
            // A move with no button held afterwards must neither start a field drag nor step the
            // value.
            MoveTo(Form->Handle(), {Press.x + 30, Press.y - 5});
            EXPECT_EQ(ActiveDragObject(), nullptr);
            EXPECT_EQ(Obj->Byte, After);
        }
    }
}

TEST_F(MultiControls, TheRealTimeEventDecidesWhetherTheFieldTextIsShown)
{
    Control->SetFieldKind(FK_Text);
    Control->SetFieldId(0);
    Control->SetStatusBits(StatusMask);
    Control->SetStatusDataBits(DataMask);
    Obj->SetName("First");
    struct TSeen {
        TObject* Ref;
        TStBits Status;
        TDtBits Data;
    };
    std::vector<TSeen> Seen;
    bool ShowText = false;
    // DoDefault arrives false each time; setting it true lets the control show the field text as
    // well.
    Control->OnRealTimeChanged = [&](TObject* Sender, TObject* Ref, TStBits Status, TDtBits Data, bool& DoDefault) {
        EXPECT_EQ(Sender, Control);
        EXPECT_FALSE(DoDefault);
        Seen.push_back({Ref, Status, Data});
        DoDefault = ShowText;
    };
    // Binding asks the event once, with the object and the full masks.
    Control->SetObject(Obj);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Ref, Obj);
    EXPECT_EQ(Seen[0].Status, StatusMask);
    EXPECT_EQ(Seen[0].Data, DataMask);
    EXPECT_EQ(Control->Caption(), "") << "the event kept the field text away";

    // A delivery: the event sees the object and the bits that changed.
    ShowText = true;
    // A delivery passes on only the changed data bits, here 0x02, not the whole mask.
    Obj->AddDataChanges(0x02);
    TheStatusList->Deliver();
    ASSERT_EQ(Seen.size(), 2u);
    EXPECT_EQ(Seen[1].Ref, Obj);
    EXPECT_EQ(Seen[1].Data, 0x02u);
    EXPECT_EQ(Control->Caption(), "First");

    // Unbound, a delivery reaches only the event.
    Control->SetObject(nullptr);
    Control->SetCaption("kept");
    TObjMessage Dirty;
    Dirty.Msg = OM_StatusDirty;
    Dirty.WParam = StatusMask;
    Dirty.LParam = DataMask;
    Dirty.Obj = Obj;
    // The control is unbound, so the message names the object itself; the event sees its bits, and
    // the caption is left as set.
    Control->Perform(Dirty);
    ASSERT_EQ(Seen.size(), 3u);
    EXPECT_EQ(Seen[2].Ref, Obj);
    EXPECT_EQ(Seen[2].Status, StatusMask);
    EXPECT_EQ(Seen[2].Data, DataMask);
    EXPECT_EQ(Control->Caption(), "kept");
}

TEST_F(MultiControls, ChangedMasksMoveTheSubscriptionOfTheBoundObject)
{
    Control->SetObject(Obj);
    // With both masks empty, binding subscribes nothing.
    EXPECT_EQ(TheStatusList->FindListener(Control), nullptr) << "no interest yet";
    struct TMaskCase {
        const char* Name;
        TStBits Status;
        TDtBits Data;
        bool Subscribed;
    };
    // The entry follows the current masks, and any non-zero mask keeps a subscription on the bound
    // object. Within a case the status mask is set first, so each in-between state must hold up as
    // well.
    const TMaskCase Cases[] = {
        {"a status mask subscribes", StatusMask, 0, true},
        {"a data mask joins it", StatusMask, DataMask, true},
        {"the status mask goes, the data mask stays", 0, DataMask, true},
        {"no mask left", 0, 0, false},
        {"a data mask alone subscribes again", 0, 0x04, true},
    };
    for (const TMaskCase& C : Cases) {
        Control->SetStatusBits(C.Status);
        Control->SetStatusDataBits(C.Data);
        TStatusDirty* Entry = TheStatusList->FindListener(Control);
        if (!C.Subscribed) {
            EXPECT_EQ(Entry, nullptr) << C.Name;
            continue;
        }
        ASSERT_NE(Entry, nullptr) << C.Name;
        EXPECT_EQ(Entry->Obj, Obj) << C.Name;
        EXPECT_EQ(Entry->StatusMask, C.Status) << C.Name;
        EXPECT_EQ(Entry->DataMask, C.Data) << C.Name;
    }
}

TEST_F(MultiControls, WithListenDataTheControlFollowsItsObjectsNotices)
{
    auto* Plain = Place<TTrnControl>(Form, 8, 100, 60, 20);
    Plain->SetFieldKind(FK_Byte);
    Plain->SetFieldId(FieldId);
    Plain->SetObject(Obj);
    // The initial caption is the field object's byte.
    EXPECT_EQ(Plain->Caption(), "5");
    Obj->Change(6);
    EXPECT_EQ(Plain->Caption(), "5") << "not listening";
    // Only while ListenData is on does the plain control follow the object's change notices.
    Plain->SetListenData(true);
    Obj->Change(7);
    EXPECT_EQ(Plain->Caption(), "7");
    Plain->SetListenData(false);
    Obj->Change(8);
    EXPECT_EQ(Plain->Caption(), "7");
}

TEST_F(MultiControls, ADoubleClickTakesTheKeypadEntryAsAWordOrAPercentage)
{
    // A word field taking direct input, so a double click reads the active keypad box.
    Control->SetFieldKind(FK_Word);
    Control->SetDirectInput(true);
    Control->SetObject(Obj);
    auto* Box = New<TInpBox>(Form);
    Box->SetParent(Form);
    Box->SetTop(120);
    ActiveInputBox = Box;
    // A refused entry is not used up: it stays live in the keypad.
    struct TEntryCase {
        const char* Entry;
        bool Percent;
        int Writes;  // 0: refused with "Number is out of range!"
        uint16_t Word;
    };
    // As a percentage, 0 to 100 is taken, with 50 giving 32896 and 100 giving 65535. As a plain
    // number, anything above 65535 is refused, including an entry beyond the 32-bit signed range.
    // A refusal leaves Word at 5, shows the message and does not consume the entry.
    const TEntryCase Cases[] = {
        {"50", true, 1, 32896},     {"100", true, 1, 65535}, {"101", true, 0, 5},    {"-1", true, 0, 5},
        {"65535", false, 1, 65535}, {"65536", false, 0, 5},  {"70000", false, 0, 5}, {"3000000000", false, 0, 5},
    };
    for (const TEntryCase& C : Cases) {
        SCOPED_TRACE(C.Entry);
        // Cleared per case so that an answer scripted for a refusal cannot serve a later case.
        ScriptedDialogs().Reset();
        Control->SetInputAsPercent(C.Percent);
        Obj->Word = 5;
        Obj->Writes = 0;
        Box->SetText(C.Entry, true);
        std::string Refusal;
        if (C.Writes == 0)
            ScriptedDialogs().AnswerShowModal([&](TObject* F) {
                auto* Message = dynamic_cast<TMessageForm*>(F);
                Refusal = Message ? Message->Message()->Caption() : "";
                return mrOk;
            });
        DoubleClick(Form->Handle(), Control->Left() + 10, Control->Top() + 10);
        EXPECT_EQ(Obj->Writes, C.Writes);
        EXPECT_EQ(Obj->Word, C.Word);
        EXPECT_EQ(Box->IsConsumed(), C.Writes != 0);
        EXPECT_FALSE(Control->PushDown()) << "the button-up ran to its end";
        EXPECT_EQ(Refusal, C.Writes ? "" : "Number is out of range!");
    }
}

// The double click's events are the caller's code: a handler may free the control, which is
// then touched no more.
TEST_F(MultiControls, AControlFreedByAHandlerOfItsDoubleClickIsNotUsedAfterwards)
{
    // Each case frees the control from a different handler of the same double click.
    enum TFreedBy : uint8_t { ByDblClick, ByDoubleClick, ByDoubleClickUp };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the platform's double click", ByDblClick},
                                                      {"the double click", ByDoubleClick},
                                                      {"the double click's release", ByDoubleClickUp}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TTarnControl* Doomed = Place<TTarnControl>(Form, 140, 40, 60, 24);
        const LPARAM On = MAKELPARAM(Doomed->Left() + 10, Doomed->Top() + 10);
        {
            // The watch covers the whole click sequence, so any use of the control after its
            // handler freed it happens inside its scope.
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ByDblClick: Doomed->OnDblClick = FreeingHandler(Doomed); break;
            case ByDoubleClick: Doomed->OnDoubleClick = FreeingHandler(Doomed); break;
            case ByDoubleClickUp: Doomed->OnDoubleClickUp = FreeingHandler(Doomed); break;
            }
            // Sent rather than posted, in the order a double click arrives: down, up, double
            // click, up.
            for (const UINT Msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
                SendMessageA(Form->Handle(), Msg, Msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, On);
        }
        // The freeing handler also clears the variable it was handed, so null here shows the
        // handler ran.
        EXPECT_EQ(Doomed, nullptr);
    }
}

TEST_F(MultiControls, ExecuteAnswersTheControlForItsCommands)
{
    std::vector<int32_t> Args;
    Control->OnExecute = [&](TObject* Sender, TShiftState, int32_t Arg) {
        EXPECT_EQ(Sender, Control);
        Args.push_back(Arg);
    };
    struct TExecuteCase {
        uintptr_t Command;
        std::vector<int32_t> Args;
        bool Answered;
    };
    // Command 1 runs the event with argument 1 and command 2 with 0; commands 0 and 4 are answered
    // without the event. Command 3 is not answered, so the result is 0 rather than the control's
    // address.
    const TExecuteCase Cases[] = {{0, {}, true}, {1, {1}, true}, {2, {0}, true}, {4, {}, true}, {3, {}, false}};
    for (const TExecuteCase& C : Cases) {
        Args.clear();
        const intptr_t Result = Control->Perform(OM_Execute, C.Command, 0);
        EXPECT_EQ(Args, C.Args) << C.Command;
        EXPECT_EQ(Result, C.Answered ? reinterpret_cast<intptr_t>(Control) : 0) << C.Command;
    }
}

TEST_F(MultiControls, AssignCopiesTheSourcesSettingsIntoThisControl)
{
    // Given settings that all differ from the control's, so each copied value is visible; the
    // control's own colour and rounding are overwritten.
    auto* Source = Place<TTarnControl>(Form, 8, 100, 30, 20);
    Source->SetWordWrap(true);
    Source->SetStatusBits(StatusMask);
    Source->SetStatusDataBits(DataMask);
    Source->SetBackColor(clBlue);
    Source->SetEditAllowed(true);
    Source->SetListenData(true);
    Source->SetDropMask(DA_FetchReference);
    Source->SetRounding(3);
    Source->SetAlignment(taCenter);
    Source->OnGetFF = [](TTrnControl*, TSFieldKind, uint8_t) { return std::string("source"); };
    Control->SetBackColor(clRed);
    Control->SetRounding(9);

    Control->Assign(Source);
    EXPECT_TRUE(Control->WordWrap());
    EXPECT_EQ(Control->StatusBits(), StatusMask);
    EXPECT_EQ(Control->StatusDataBits(), DataMask);
    EXPECT_EQ(Control->BackColor(), clBlue);
    EXPECT_TRUE(Control->EditAllowed());
    EXPECT_TRUE(Control->ListenData());
    EXPECT_EQ(Control->DropMask(), DA_FetchReference);
    EXPECT_EQ(Control->Rounding(), 3);
    EXPECT_EQ(Control->Alignment(), taCenter);
    // The size is copied along with the settings, but Left stays at the control's own 40.
    EXPECT_EQ(Control->Width(), 30);
    EXPECT_EQ(Control->Height(), 20);
    EXPECT_EQ(Control->Left(), 40) << "the place stays";
    ASSERT_TRUE(Control->OnGetFF);
    EXPECT_EQ(Control->OnGetFF(Control, FK_Text, 0), "source");
    // The source keeps its own settings.
    EXPECT_EQ(Source->BackColor(), clBlue);
    EXPECT_EQ(Source->Rounding(), 3);
    EXPECT_EQ(Source->Width(), 30);

    // Bound, the control shows the caption the copied event gives.
    Control->SetObject(Obj);
    // Bound, the control shows the copied event's caption rather than the field's value.
    EXPECT_EQ(Control->Caption(), "source");
}

TEST_F(MultiControls, ADropIsTakenWhenTheObjectAllowsFetching)
{
    auto* Probe = Place<TDropProbe>(Form, 8, 100, 40, 20);
    auto* Target = New<TDropObject>();
    // This mask is what the target's CanDrop gets asked with, whatever each case lets it answer.
    Probe->SetDropMask(DA_FetchReference | DA_Copy);
    auto* Drag = New<TSDrag>(Obj, FieldId, FK_Byte);
    struct TDropCase {
        const char* Name;
        uint16_t Allowed;
        bool Takes;
        bool Accepted;
    };
    const TDropCase Cases[] = {
        {"fetch allowed", DA_FetchReference, true, true},
        {"fetch among others", DA_FetchReference | DA_Move, true, true},
        {"copy and move only", DA_Copy | DA_Move, true, false},
        {"the other fetch bit", 0x80, true, true},
        {"no fetch bit", DA_AddReference | DA_DeleteReference | DA_ReplaceReference, true, false},
        {"nobody takes it", DA_FetchReference, false, false},
    };
    bool Accept = false;
    Probe->DragOver(Drag, 5, 5, dsDragMove, Accept);
    // Unbound, the probe refuses without asking any object.
    EXPECT_FALSE(Accept) << "unbound";
    Probe->SetObject(Target);
    for (const TDropCase& C : Cases) {
        Target->Allowed = C.Allowed;
        Target->Takes = C.Takes;
        // Accept is preset to the opposite of the expected answer, so every case has to set it for
        // the check to pass.
        Accept = !C.Accepted;
        Probe->DragOver(Drag, 5, 5, dsDragMove, Accept);
        EXPECT_EQ(Accept, C.Accepted) << C.Name;
        EXPECT_EQ(Target->AskedWith, DA_FetchReference | DA_Copy) << C.Name;
    }
    // Only the field's own drag object is a drop.
    Target->Allowed = DA_FetchReference;
    // A drag source that is not a field drag object is refused even though the target would allow
    // fetching.
    Probe->DragOver(Obj, 5, 5, dsDragMove, Accept);
    EXPECT_FALSE(Accept);
    Drag->Free();
    Probe->Free();
    Target->Free();
}

namespace {

// Where the dark pixels (the text, a frame) of a region lie.
struct TInk {
    // The extremes start out of range so the first dark pixel sets all four. With Count at 0 the
    // bounds mean nothing.
    int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1;
    int Count = 0;
};

// A pixel counts as dark only when all three channels are below 96. Bounds are inclusive and
// relative to R's top-left corner, so Left 0 is R's first column.
TInk DarkPixels(TBitmap* Picture, const TRect& R)
{
    TInk Ink;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X) {
            const TColor C = Picture->Canvas()->Pixels(X, Y);
            if (GetRValue(C) >= 96 || GetGValue(C) >= 96 || GetBValue(C) >= 96)
                continue;
            ++Ink.Count;
            Ink.Left = std::min(Ink.Left, X - R.Left);
            Ink.Right = std::max(Ink.Right, X - R.Left);
            Ink.Top = std::min(Ink.Top, Y - R.Top);
            Ink.Bottom = std::max(Ink.Bottom, Y - R.Top);
        }
    return Ink;
}

}

TEST_F(MultiControls, PaintingFillsClipsPlacesTheTextAndTheIcon)
{
    Form->SetColor(clBlue);
    Control->SetColor(clRed);
    Control->SetBounds(40, 40, 120, 24);
    Control->SetCaption("WWW");
    const int W = 120, H = 24;
    TRect IconAsked;
    struct TPaintCase {
        const char* Name;
        std::function<void()> Set;
        std::function<void(TBitmap* Picture, const TRect& R)> Check;
    };
    // Reads a picture pixel at control-relative X and Y; it is local to this test, apart from the
    // fixture's At, which builds mouse message positions.
    auto At = [](TBitmap* P, const TRect& R, int X, int Y) { return P->Canvas()->Pixels(R.Left + X, R.Top + Y); };
    const TPaintCase Cases[] = {
        {"filled with its colour, the text left and centred vertically", [] {},
         [&](TBitmap* P, const TRect& R) {
             EXPECT_EQ(At(P, R, 0, 0), clRed);
             EXPECT_EQ(At(P, R, W - 1, H - 1), clRed);
             const TInk Ink = DarkPixels(P, R);
             ASSERT_GT(Ink.Count, 0);
             EXPECT_LE(Ink.Left, 2);
             EXPECT_LT(Ink.Right, W / 2);
             // Vertical centring: the ink's top and bottom rows add up to about H minus 1, 23 for
             // 24 rows, within three pixels.
             EXPECT_NEAR(Ink.Top + Ink.Bottom, H - 1, 3);
         }},
        {"transparent: the form shows through", [&] { Control->SetTransparent(true); },
         [&](TBitmap* P, const TRect& R) {
             EXPECT_EQ(CountColor(P, R, clRed), 0);
             EXPECT_EQ(At(P, R, 0, 0), clBlue);
             EXPECT_GT(DarkPixels(P, R).Count, 0);
         }},
        {"a custom draw that refuses paints nothing",
         [&] { Control->OnCustomDraw = [](TObject*, bool& DrawDefault) { DrawDefault = false; }; },
         [&](TBitmap* P, const TRect& R) {
             EXPECT_EQ(CountColor(P, R, clRed), 0);
             EXPECT_EQ(DarkPixels(P, R).Count, 0);
         }},
        {"rounded: the corners keep the form's colour", [&] { Control->SetRounding(12); },
         [&](TBitmap* P, const TRect& R) {
             EXPECT_EQ(At(P, R, 0, 0), clBlue);
             EXPECT_EQ(At(P, R, W - 1, H - 1), clBlue);
             EXPECT_EQ(At(P, R, W / 2, 0), clRed);
             EXPECT_EQ(At(P, R, 0, H / 2), clRed);
         }},
        {"right-aligned within the margin",
         [&] {
             Control->SetAlignment(taRightJustify);
             Control->SetMarginHorizontal(10);
         },
         [&](TBitmap* P, const TRect& R) {
             const TInk Ink = DarkPixels(P, R);
             EXPECT_GT(Ink.Left, W / 2);
             EXPECT_LE(Ink.Right, W - 10);
             // With a 10-pixel margin the text's last column must lie between 107 and 110 of the
             // 120.
             EXPECT_GE(Ink.Right, W - 13);
         }},
        {"centred", [&] { Control->SetAlignment(taCenter); },
         [&](TBitmap* P, const TRect& R) {
             const TInk Ink = DarkPixels(P, R);
             EXPECT_NEAR(Ink.Left + Ink.Right, W - 1, 3);
         }},
        {"word-wrapped lines centred vertically",
         [&] {
             Control->SetCaption("WWW WWW");
             Control->SetBounds(40, 40, 40, 60);
             Control->SetWordWrap(true);
         },
         [&](TBitmap* P, const TRect& R) {
             const TInk Ink = DarkPixels(P, R);
             EXPECT_GT(Ink.Bottom - Ink.Top, 13) << "two lines";
             // Two wrapped lines of text, centred within the 60-pixel height.
             EXPECT_NEAR(Ink.Top + Ink.Bottom, 60 - 1, 4);
         }},
        {"an icon painted by the event moves the text",
         [&] {
             Control->OnPaintIcon = [&](TObject*, TRect& R) {
                 IconAsked = R;
                 Control->Canvas()->Brush()->SetColor(clLime);
                 Control->Canvas()->FillRect(R);
                 return true;
             };
         },
         [&](TBitmap* P, const TRect& R) {
             // The icon box is a square one pixel inside the control's height, from 1,1 to 22,22
             // for H of 24, and the text starts after it.
             EXPECT_EQ(IconAsked, TRect(1, 1, H - 2, H - 2));
             EXPECT_EQ(At(P, R, 2, 2), clLime);
             EXPECT_GT(DarkPixels(P, R).Left, H - 2);
         }},
        {"an icon painted by the object, framed",
         [&] {
             Obj->SwatchColor = clLime;
             Control->SetObject(Obj);
             Control->SetAutoPaintIcon(true);
             Control->SetCaption("WWW");
         },
         [&](TBitmap* P, const TRect& R) {
             EXPECT_EQ(At(P, R, 1, 1), clLime);
             EXPECT_EQ(At(P, R, H - 2, H - 2), clLime);
             // The object's swatch is framed in black, from column 0 to H minus 1, with the
             // control's red starting at column H.
             EXPECT_EQ(At(P, R, 0, 0), clBlack) << "the frame stands out against the bright swatch";
             EXPECT_EQ(At(P, R, H - 1, H / 2), clBlack);
             EXPECT_EQ(At(P, R, H, H / 2), clRed);
             const TRect Beside{R.Left + H, R.Top, R.Right, R.Bottom};
             EXPECT_GT(DarkPixels(P, Beside).Left, 0);
         }},
    };
    for (const TPaintCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Set();
        // Each case is checked twice, on a printed image of the form and on a capture of the
        // screen.
        TBitmapPtr Printed = PrintImage(Form->Handle());
        C.Check(Printed.get(), Control->BoundsRect());
        TBitmapPtr Shown = ScreenImage(Form->Handle());
        TPoint Origin = Form->ClientToScreen({0, 0});
        RECT Outer;
        GetWindowRect(Form->Handle(), &Outer);
        const TRect OnScreen = Control->BoundsRect();
        // The control's client rectangle is shifted into window-image coordinates: its screen
        // origin minus the window's outer top-left corner.
        C.Check(Shown.get(), {OnScreen.Left + Origin.X - Outer.left, OnScreen.Top + Origin.Y - Outer.top,
                              OnScreen.Right + Origin.X - Outer.left, OnScreen.Bottom + Origin.Y - Outer.top});
        // Back to the plain control for the next case.
        Control->SetObject(nullptr);
        // No case undoes its own settings, so everything any case set is reset here.
        Control->OnCustomDraw = nullptr;
        Control->OnPaintIcon = nullptr;
        Control->SetAutoPaintIcon(false);
        Control->SetTransparent(false);
        Control->SetRounding(0);
        Control->SetAlignment(taLeftJustify);
        Control->SetMarginHorizontal(0);
        Control->SetWordWrap(false);
        Control->SetCaption("WWW");
        Control->SetBounds(40, 40, W, H);
    }
}

TEST_F(MultiControls, WhileDesignedTheControlPaintsItsBackgroundA3DFrameAndTheText)
{
    Form->SetColor(clBlue);
    const int W = 120, H = 24;
    auto* Designed = Place<TDesignedControl>(Form, 40, 100, W, H);
    // Put into the designing state before its image is printed.
    Designed->Design();
    Designed->SetColor(clRed);
    Designed->SetCaption("WWW");
    // Neither the custom drawing nor the icon takes part while designing.
    Designed->OnCustomDraw = [](TObject*, bool& DrawDefault) { DrawDefault = false; };
    Designed->OnPaintIcon = [Designed](TObject*, TRect& R) {
        Designed->Canvas()->Brush()->SetColor(clLime);
        Designed->Canvas()->FillRect(R);
        return true;
    };
    TBitmapPtr Picture = PrintImage(Form->Handle());
    const TRect R = Designed->BoundsRect();
    auto At = [&](int X, int Y) { return Picture->Canvas()->Pixels(R.Left + X, R.Top + Y); };
    const TColor Grey = static_cast<TColor>(0x808080);
    // The 3D frame is white along the top and left edges and grey along the bottom and right, with
    // the control's red inside it.
    EXPECT_EQ(At(0, 0), clWhite);
    EXPECT_EQ(At(W / 2, 0), clWhite);
    EXPECT_EQ(At(0, H / 2), clWhite);
    EXPECT_EQ(At(W - 1, H - 1), Grey);
    EXPECT_EQ(At(W / 2, H - 1), Grey);
    EXPECT_EQ(At(W - 1, H / 2), Grey);
    EXPECT_EQ(At(2, 2), clRed);
    EXPECT_EQ(At(W - 2, H - 2), clRed);
    // No lime anywhere: the icon handler is not called while designing. The dark text further down
    // shows that the refusing custom draw did not stop the painting either.
    EXPECT_EQ(CountColor(Picture.get(), R, clLime), 0);
    const TInk Ink = DarkPixels(Picture.get(), {R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
    EXPECT_GT(Ink.Count, 0) << "the text";
    // Left-aligned, with no icon in front, the text stays in the left half.
    EXPECT_LT(Ink.Right, W / 2) << "left-aligned, no icon before it";
}
