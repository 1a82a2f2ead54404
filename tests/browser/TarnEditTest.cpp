/*
 * Tests for TTarnEdit, run through FieldEditFixture on an edit placed on a form and bound to the
 * fixture's object Obj. Obj counts its writes and can refuse them or report them later. Typed text
 * is entered, stepped with an up-down, the wheel or a right-button drag, or committed by leaving
 * the edit. The tests then check what Obj stored, what the edit and up-down show, and which
 * notices and dialogs appeared. ScriptedDialogs records each dialog call and gives the answers a
 * case sets up, so error boxes never wait for a user.
 */
#include "browser/TarnEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/stdctrls/Menus.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/core/SConstants.h"
#include "tests/browser/FieldEditFixture.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"

namespace {

using TarnEdits = FieldEditFixture<TTarnEdit>;

// One second as a fraction of a day, with 86400 seconds in a day; the time kinds are expected to
// store day fractions such as 1.5 * SecondInDays.
constexpr double SecondInDays = 1.0 / 86400;

// Writes: the value stored; Silent: nothing written, no box; OutOfRange: the range error
// box; Raises: the application's error handler shows the conversion error.
enum class TMaskOutcome : uint8_t { Writes, Silent, OutOfRange, Raises };

// Kind, ZeroAsOne and DivBy10 are set on the edit before Typed is entered. Written is only checked
// when Outcome is Writes.
struct TMaskCase {
    const char* Name;
    TSFieldKind Kind;
    bool ZeroAsOne;
    bool DivBy10;
    const char* Typed;
    TMaskOutcome Outcome;
    double Written = 0;
};

}

TEST_F(TarnEdits, TypedTextIsConvertedLikeTheSkinnedEditsAndMustFitTheField)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    // Worked values: tenths 12.34 stores 123, and 6553.5 reaches the word limit 65535 while 6553.6
    // does not fit. With ZeroAsOne the stored value is the typed one minus one, so 65535 writes
    // 65534, yet typed 65536 is refused. "1:05.5" is 65.5 seconds.
    const TMaskCase Cases[] = {
        {"word 65535", FK_Word, false, false, "65535", TMaskOutcome::Writes, 65535},
        {"word 70000", FK_Word, false, false, "70000", TMaskOutcome::OutOfRange},
        {"word of leading digits", FK_Word, false, false, "12abc", TMaskOutcome::Writes, 12},
        {"tenths 12.34", FK_Word, false, true, "12.34", TMaskOutcome::Writes, 123},
        {"tenths 6553.5", FK_Word, false, true, "6553.5", TMaskOutcome::Writes, 65535},
        {"tenths 6553.6", FK_Word, false, true, "6553.6", TMaskOutcome::OutOfRange},
        {"word 65536 shown plus one", FK_Word, true, false, "65536", TMaskOutcome::OutOfRange},
        {"word 65535 shown plus one", FK_Word, true, false, "65535", TMaskOutcome::Writes, 65534},
        {"seconds 1.5", FK_Pros1000, false, false, "1.5", TMaskOutcome::Writes, 1.5 * SecondInDays},
        {"seconds 2", FK_Pros1000, false, false, "2", TMaskOutcome::Writes, 2 * SecondInDays},
        {"seconds 6553.6", FK_Pros1000, false, false, "6553.6", TMaskOutcome::OutOfRange},
        {"byte 256", FK_Byte, false, false, "256", TMaskOutcome::OutOfRange},
        {"integer shown plus one", FK_Integer, true, false, "8", TMaskOutcome::Writes, 7},
        {"time in minutes", FK_TimeDate, false, false, "1:05.5", TMaskOutcome::Writes, 65.5 * SecondInDays},
        {"invalid time", FK_TimeDate, false, false, "1:75", TMaskOutcome::Raises},
        {"calibration", FK_CalibrateValue, false, false, "300", TMaskOutcome::Silent},
        {"tenths of a second", FK_ProsWord, false, false, "12.3", TMaskOutcome::Silent},
    };
    TTarnEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetObject(Obj);
    for (const TMaskCase& C : Cases) {
        ScriptedDialogs().Reset();
        Edit->SetFieldKind(C.Kind);
        Edit->SetZeroAsOne(C.ZeroAsOne);
        Edit->SetDivBy10Kind(C.DivBy10);
        // Each case starts from the same stored values and shown text, and expects Writes to count
        // from zero.
        SetAllFieldsTo1(Obj);
        Edit->ShowValue();
        std::string Message;
        // Only the range case answers a modal form. It keeps the message box's caption and answers
        // any other form with mrNone.
        if (C.Outcome == TMaskOutcome::OutOfRange)
            ScriptedDialogs().AnswerShowModal([&](TObject* F) {
                auto* Box = dynamic_cast<TMessageForm*>(F);
                if (!Box)
                    return mrNone;
                Message = Box->Message()->Caption();
                return mrOk;
            });
        if (C.Outcome == TMaskOutcome::Raises)
            ScriptedDialogs().AnswerMessageBox(IDOK);
        // Text is typed and entered after the answers are in place, since the dialogs come during
        // this call.
        TypeAndEnter(Edit, C.Typed);
        if (C.Outcome == TMaskOutcome::Writes) {
            EXPECT_EQ(Obj->Writes, 1) << C.Name;
            EXPECT_NEAR(Stored(Obj, C.Kind), C.Written, 1e-12) << C.Name;
            EXPECT_TRUE(ScriptedDialogs().Calls().empty()) << C.Name;
            continue;
        }
        // Bad input writes nothing and keeps the typed text.
        EXPECT_EQ(Obj->Writes, 0) << C.Name;
        // Bad input leaves the typed text in place, so the user can correct it.
        EXPECT_EQ(Edit->Text(), C.Typed) << C.Name;
        switch (C.Outcome) {
        case TMaskOutcome::Silent: EXPECT_TRUE(ScriptedDialogs().Calls().empty()) << C.Name; break;
        case TMaskOutcome::OutOfRange:
            // The range error beeps before showing its box.
            EXPECT_EQ(DialogKinds(), (std::vector<TDialogKind>{dkBeep, dkShowModal})) << C.Name;
            EXPECT_EQ(Message, "Number is out of range!") << C.Name;
            break;
        case TMaskOutcome::Raises:
            ASSERT_EQ(DialogKinds(), (std::vector<TDialogKind>{dkMessageBox})) << C.Name;
            // The error text shows how the time was read, with hours filled in as "00".
            EXPECT_EQ(ScriptedDialogs().Calls()[0].Text, "'00:1:75' is not a valid time.") << C.Name;
            EXPECT_EQ(ScriptedDialogs().Calls()[0].Flags, static_cast<uint32_t>(MB_OK | MB_ICONSTOP)) << C.Name;
            break;
        default: break;
        }
    }
}

// Binding the object counts one notice, and binding it again reloads the text and counts a second.
TEST_F(TarnEdits, BindingTheSameObjectAgainReloadsAndTellsEachTime)
{
    TTarnEdit* Edit = PlaceEdit(FK_Byte);
    int Taken = 0;
    Edit->OnDataChanged = [&](TObject*) { ++Taken; };
    Edit->SetObject(Obj);
    EXPECT_EQ(Edit->Text(), "5");
    // Changed behind the edit's back: only a new binding shows it.
    Obj->Byte = 9;
    Edit->SetObject(Obj);
    EXPECT_EQ(Edit->Text(), "9");
    EXPECT_EQ(Taken, 2);
    // Registered once, not twice: one change is taken once.
    Obj->Change(11);
    EXPECT_EQ(Edit->Text(), "11");
    EXPECT_EQ(Taken, 3);

    // The binder of the property frames binds the edit and leaves other controls alone.
    auto* Plain = Place<TEdit>(Form, 8, 40, 100, 21);
    Plain->SetText("plain");
    BindFieldControl(Plain, Obj);
    EXPECT_EQ(Plain->Text(), "plain");
    // Unbinding empties the text and also counts as a notice.
    BindFieldControl(Edit, nullptr);
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Taken, 4);
}

TEST_F(TarnEdits, TheUpDownIsRefusedDuringAReloadAndCommitsOtherwise)
{
    TTarnEdit* Edit = PlaceEdit(FK_Byte);
    auto* UpDown = Place<TUpDown>(Form, 130, 8, 17, 21);
    UpDown->SetMax(255);
    UpDown->SetAssociate(Edit);
    Edit->SetObject(Obj);
    EXPECT_EQ(UpDown->Position(), 5);
    EXPECT_EQ(Edit->Text(), "5");

    // A click that arrives while the edit takes over the object's change.
    bool ClickInReload = true;
    Edit->OnDataChanged = [&](TObject*) {
        if (!ClickInReload)
            return;
        ClickInReload = false;
        // A click at y 3 lands on the up-down's upper half, which steps up, as the later positions
        // show.
        Click(UpDown->Handle(), UpDown->Width() / 2, 3);
    };
    Obj->Change(7);
    EXPECT_FALSE(ClickInReload);
    EXPECT_EQ(Obj->Byte, 7);
    // The click during the reload was refused: Byte is 7 from the change alone and nothing was
    // written.
    EXPECT_EQ(Obj->Writes, 0);
    EXPECT_EQ(UpDown->Position(), 7);
    EXPECT_EQ(Edit->Text(), "7");

    Click(UpDown->Handle(), UpDown->Width() / 2, 3);
    // Outside a reload the same click steps from 7 to 8 with one write.
    EXPECT_EQ(Obj->Byte, 8);
    EXPECT_EQ(Obj->Writes, 1);
    EXPECT_EQ(UpDown->Position(), 8);
    EXPECT_EQ(Edit->Text(), "8");
}

TEST_F(TarnEdits, TheUpDownShowsWhatTheEditShowsAfterItsStep)
{
    // ReportsLater: the object takes writes without reporting them, so the edit shows 6 then 7
    // while Byte stays 5. Refuse: the shown value stays at 5 and nothing is written.
    struct {
        const char* Name;
        bool ReportsLater;
        bool Refuse;
        int Shown[2];  // after the first and the second click
        int Writes;
    } Cases[] = {
        {"an object that reports later", true, false, {6, 7}, 2},
        {"an object that refuses", false, true, {5, 5}, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTarnEdit* Edit = PlaceEdit(FK_Byte);
        auto* UpDown = Place<TUpDown>(Form, 130, 8, 17, 21);
        UpDown->SetMax(255);
        UpDown->SetAssociate(Edit);
        Obj->Change(5);
        Edit->SetObject(Obj);
        Obj->ReportsLater = Case.ReportsLater;
        Obj->Refuse = Case.Refuse;
        // Writes are cleared after binding, so only the clicks are counted.
        Obj->Writes = 0;
        for (int Shown : Case.Shown) {
            Click(UpDown->Handle(), UpDown->Width() / 2, 3);
            EXPECT_EQ(UpDown->Position(), Shown);
            EXPECT_EQ(Edit->Text(), std::to_string(Shown));
        }
        EXPECT_EQ(Obj->Writes, Case.Writes);
        EXPECT_EQ(Obj->Byte, 5) << "nothing stored yet";
        Obj->Refuse = false;
        // A report of 6 brings the edit and up-down back to what the object holds.
        Obj->Change(6);
        EXPECT_EQ(UpDown->Position(), 6) << "a report shows what the object took";
        EXPECT_EQ(Edit->Text(), "6");
        Obj->ReportsLater = false;
        // Both controls are freed, so the next case places fresh ones at the same spot.
        UpDown->Free();
        Edit->Free();
    }
}

TEST_F(TarnEdits, LeavingTheEditCommitsAndTheWheelSteps)
{
    TTarnEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetObject(Obj);
    Edit->SetFocus();
    TypeText(Edit->Handle(), "12");
    // Moving focus to another control commits the typed text.
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Obj->Byte, 12);

    Edit->SetFocus();
    Wheel(Edit->Handle(), WHEEL_DELTA);
    EXPECT_EQ(Obj->Byte, 12) << "without WheelInc the wheel steps nothing";
    Edit->SetWheelInc(true);
    // A wheel message of three deltas still steps only once, from 12 to 13.
    Wheel(Edit->Handle(), 3 * WHEEL_DELTA);
    EXPECT_EQ(Obj->Byte, 13);
    EXPECT_EQ(Edit->Text(), "13");
}

TEST_F(TarnEdits, ARealWheelNotchStepsTheFieldOnce)
{
    TTarnEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetWheelInc(true);
    Edit->SetObject(Obj);
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Edit->SetFocus();
    // One notch up steps 5 to 6; two notches down step 6 to 4, one step per notch.
    WheelAt(Edit->Handle(), {10, 10}, 1);
    EXPECT_EQ(Obj->Byte, 6);
    WheelAt(Edit->Handle(), {10, 10}, -2);
    EXPECT_EQ(Obj->Byte, 4);
}

TEST_F(TarnEdits, ARightDragStepsAndFreeingTheEditMidDragEndsIt)
{
    TTarnEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetWheelInc(true);
    Edit->SetObject(Obj);
    TRecordingListener Notices;
    AddListener(&Notices);
    const TPoint Anchor = Edit->ClientToScreen({20, 10});
    // The cursor starts at the anchor, so the later move up is measured from it.
    Mouse->SetCursorPos(Anchor);
    PostMessageA(Edit->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 10));
    PostMessageA(Edit->Handle(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(20, 10));
    Pump();
    Mouse->SetCursorPos({Anchor.X, Anchor.Y - 3});
    PostMessageA(Edit->Handle(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(20, 7));
    Pump();
    // The pointer moved 3 pixels up, and Byte went from 5 to 8, one step per pixel.
    EXPECT_EQ(Obj->Byte, 8);
    EXPECT_EQ(Mouse->Capture(), Edit->Handle());
    EXPECT_EQ(Screen->Cursor(), crNone);

    const int Before = Notices.Count(OM_DataChanged);
    // Freeing the edit mid-drag releases the capture, restores the cursor and puts the pointer
    // back at the anchor.
    Edit->Free();
    EXPECT_EQ(Mouse->Capture(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(Mouse->CursorPos(), Anchor);
    // The steps of the drag are announced once, for all fields.
    EXPECT_EQ(Notices.Count(OM_DataChanged), Before + 1);
    RemoveListener(&Notices);
}

// With the real pointer: a right press that another window's capture, a slide off the edit
// or a focus change ended runs no step drag: the pointer shows, the mouse is free and a later
// move steps nothing.
TEST_F(TarnEdits, ARightPressEndedWithoutItsReleaseByTheRealPointerStepsNoMore)
{
    TTarnEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetWheelInc(true);
    Edit->SetObject(Obj);
    // A release the edit hears shows its menu; the test's menus close at once.
    Edit->SetPopupMenu(New<TPopupMenu>(Form));
    SetPopupMenuTracker([](TPopupMenu*, TPoint) -> TMenuItem* { return nullptr; });
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        const int Before = Obj->Byte;
        // The press starts at {20, 10} and, for ends that move, goes to {20, 60}, below the edit.
        Second.PressAndEnd(How, Edit->Handle(), {20, 10}, {20, 60}, mbRight);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_EQ(Mouse->Capture(), nullptr);
        const int After = Obj->Byte;
        // A slide off the edit may step while the press still lasts, so only the other ends must
        // leave Byte unchanged.
        if (How != TPressEnd::SlidOff) {
            EXPECT_EQ(After, Before);
        }
        // A move after the press has ended must not step the field.
        MoveTo(Edit->Handle(), {20, 2});
        EXPECT_EQ(Obj->Byte, After);
    }
    SetPopupMenuTracker(nullptr);
}
