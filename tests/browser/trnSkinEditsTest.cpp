/*
 * Tests the skin field controls TkaEdit, TkaComboBox and TkaCheckBox, each bound to one field of
 * the fixture's test object. The controls show the field's value, follow its change notices and
 * status-list deliveries, and write typed, chosen or clicked values back, which the object may
 * refuse. Obj's Writes counts accepted writes, Refuse makes the object decline, and
 * ScriptedDialogs records beeps and dialogs. The remaining tests cover BindTrnSkinControl,
 * teardown after the status list is gone, and the item painter DrawFieldItem with
 * ContrastFrameColour.
 */
#include "browser/trnSkinEdits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/Dialogs.h"
#include "tarnobject/Dirty.h"
#include "tarnobject/ObjNotify.h"
#include "tarnobject/TarnImages.h"
#include "tarnobject/core/SConstants.h"
#include "tests/browser/FieldEditFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/tarnobject/NotifyTestSupport.h"

namespace {

class TrnSkinEdits : public FieldEditFixture<TkaEdit> {
protected:
    TkaComboBox* PlaceCombo()
    {
        auto* Combo = Place<TkaComboBox>(Form, 8, 40, 120, 21);
        Combo->SetFieldKind(FK_ByteKind);
        Combo->SetFieldId(FieldId);
        return Combo;
    }
    TkaCheckBox* PlaceCheck(TSFieldKind Kind, uint8_t Bit)
    {
        auto* Check = Place<TkaCheckBox>(Form, 8, 72, 120, 17);
        Check->SetFieldKind(Kind);
        Check->SetFieldId(FieldId);
        Check->SetBitOffset(Bit);
        return Check;
    }

    // The status list delivers a change of the object's live data.
    void StatusUpdate()
    {
        // Marks LiveDataBit, the bit the tests subscribe controls with, as changed before the list
        // delivers.
        Obj->AddDataChanges(LiveDataBit);
        TheStatusList->Deliver();
    }
};

}

// ---- The edit ----

TEST_F(TrnSkinEdits, EditShowsTheFieldAndFollowsItsChanges)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    int Taken = 0;
    Edit->OnDataChanged = [&](TObject*) { ++Taken; };
    // Unbound, the edit shows nothing; binding shows 5, the object's starting value, and fires
    // OnDataChanged once.
    EXPECT_EQ(Edit->Text(), "");
    Edit->SetObject(Obj);
    EXPECT_EQ(Edit->Text(), "5");
    EXPECT_EQ(Taken, 1);

    Obj->Change(7);
    EXPECT_EQ(Edit->Text(), "7");
    EXPECT_EQ(Taken, 2);

    // ZeroAsOne shows the stored value plus one, so 7 reads as 8.
    Edit->SetZeroAsOne(true);
    EXPECT_EQ(Edit->Text(), "8");

    // A status delivery shows the live value.
    TheStatusList->Subscribe(Obj, Edit, 0, LiveDataBit);
    // The value is set without a change notice, so only the status delivery shows it: 41 plus one
    // under ZeroAsOne reads 42.
    Obj->Byte = 41;
    StatusUpdate();
    EXPECT_EQ(Edit->Text(), "42");

    // Another object's change is not this edit's.
    auto* Stranger = New<TFieldObject>();
    Stranger->Change(99);
    EXPECT_EQ(Edit->Text(), "42");
    Stranger->Free();

    // Unbound, it shows nothing and hears nothing.
    Edit->Perform(OM_SetObject, 0, 0);
    EXPECT_EQ(Edit->Text(), "");
    Obj->Change(3);
    EXPECT_EQ(Edit->Text(), "");
}

TEST_F(TrnSkinEdits, EditShowsDmxAddressesAndTheNameField)
{
    TkaEdit* Edit = PlaceEdit(FK_Word);
    // The DMX texts here and in the conversion cases fit (U-1)*512+C for a text U.C: 513 shows as
    // 2.1, and zero, which fits no channel, shows as ---.
    Edit->SetDmxStyle(true);
    Obj->Word = 513;
    Edit->SetObject(Obj);
    EXPECT_EQ(Edit->Text(), "2.1");
    Obj->Word = 0;
    Obj->NotifyFieldChanged(FK_Word, FieldId, false);
    EXPECT_EQ(Edit->Text(), "---");

    // An edit with no field kind shows the object's name.
    TkaEdit* Name = Place<TkaEdit>(Form, 8, 40, 120, 21);
    Name->SetObject(Obj);
    Obj->SetName("Stage");
    EXPECT_EQ(Name->Text(), "Stage");
}

TEST_F(TrnSkinEdits, EnterWritesTheTypedValueThroughTheCheckedWrite)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetObject(Obj);
    TypeAndEnter(Edit, "42");
    EXPECT_EQ(Obj->Byte, 42);
    EXPECT_EQ(Obj->Writes, 1);
    EXPECT_EQ(Edit->Text(), "42");
    EXPECT_EQ(Edit->ShownText(), "42");

    // Unchanged text, or the text that is shown typed again, writes nothing.
    PressKey(Edit->Handle(), VK_RETURN);
    TypeAndEnter(Edit, "42");
    EXPECT_EQ(Obj->Writes, 1);
    // Enter's character does not reach the edit (no beep, no text).
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(TrnSkinEdits, RefusedWriteShowsTheObjectsValueAgain)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetObject(Obj);
    // The refused write leaves the byte at 5, and the edit shows 5 again.
    Obj->Refuse = true;
    TypeAndEnter(Edit, "42");
    EXPECT_EQ(Obj->Byte, 5);
    EXPECT_EQ(Obj->Writes, 0);
    EXPECT_EQ(Edit->Text(), "5");
}

TEST_F(TrnSkinEdits, LeavingTheEditCommitsUnlessTheEditWasCancelled)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetObject(Obj);
    // Moving focus to Other commits the typed 12.
    Type(Edit, "12");
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Obj->Byte, 12);

    // With Cancelled set, leaving keeps the typed 13 in the edit but writes nothing; Escape then
    // brings back the object's 12.
    Edit->SetCancelled(true);
    Type(Edit, "13");
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Obj->Byte, 12);
    EXPECT_EQ(Edit->Text(), "13");

    // Escape drops the typed text.
    Edit->SetFocus();
    PressKey(Edit->Handle(), VK_ESCAPE);
    EXPECT_EQ(Edit->Text(), "12");
}

TEST_F(TrnSkinEdits, StoreEditCommitsAtOnceAndGoesThroughTheSetFieldHook)
{
    TkaEdit* Edit = PlaceEdit(FK_Word);
    Edit->SetFieldParam2(3);
    Edit->SetObject(Obj);
    std::vector<int64_t> Hooked;
    bool Take = true;
    // The hook gets the parsed value as a uint16 behind Data. Returning true means it took the
    // value, so the object is not written and the edit keeps 300.
    Edit->OnSetField = [&](TObject* Sender, TTarnObject* AObject, TSFieldKind Kind, uint32_t Id, void* Data) {
        EXPECT_EQ(Sender, Edit);
        EXPECT_EQ(AObject, Obj);
        EXPECT_EQ(Kind, FK_Word);
        EXPECT_EQ(Id, FieldId);
        uint16_t Value;
        std::memcpy(&Value, Data, sizeof Value);
        Hooked.push_back(Value);
        return Take;
    };
    Edit->SetText("300");
    Edit->Perform(OM_StoreEdit, 0, 0);
    EXPECT_EQ(Hooked, (std::vector<int64_t>{300}));
    EXPECT_EQ(Obj->Word, 5);
    // The hook took it: the text stays.
    EXPECT_EQ(Edit->Text(), "300");

    // When the hook declines, the edit shows the object's 5 again.
    Take = false;
    Edit->SetText("301");
    Edit->Perform(OM_StoreEdit, 0, 0);
    EXPECT_EQ(Hooked.size(), 2u);
    EXPECT_EQ(Edit->Text(), "5");
}

TEST_F(TrnSkinEdits, TypingIsNotOverwrittenByStatusOrDataChanges)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetObject(Obj);
    TheStatusList->Subscribe(Obj, Edit, 0, LiveDataBit);
    int Taken = 0;
    Edit->OnDataChanged = [&](TObject*) { ++Taken; };
    Type(Edit, "12");

    // While text is typed, neither the status delivery of 77 nor the change notice of 78 replaces
    // it, and OnDataChanged fires for only one of the two.
    Obj->Byte = 77;
    StatusUpdate();
    EXPECT_EQ(Edit->Text(), "12");
    Obj->Change(78);
    EXPECT_EQ(Edit->Text(), "12");
    EXPECT_EQ(Taken, 1);

    // Enter writes what was typed.
    PressKey(Edit->Handle(), VK_RETURN);
    EXPECT_EQ(Obj->Byte, 12);

    // A step of the field shows over the typed text.
    Type(Edit, "20");
    Obj->IncField(FK_Byte, FieldId, 1);
    EXPECT_EQ(Edit->Text(), "13");

    // A renamed object does not overwrite the name being typed.
    TkaEdit* Name = Place<TkaEdit>(Form, 8, 40, 120, 21);
    Name->SetObject(Obj);
    Type(Name, "Typed");
    // Escape then drops the typed name and shows the new one.
    Obj->SetName("Renamed");
    EXPECT_EQ(Name->Text(), "Typed");
    PressKey(Name->Handle(), VK_ESCAPE);
    EXPECT_EQ(Name->Text(), "Renamed");
}

namespace {

// Holds the display rules of one case, applied through SetZeroAsOne, SetDivBy10Kind, SetProsKind
// and SetDmxStyle.
struct TRules {
    bool ZeroAsOne = false;
    bool DivBy10 = false;
    bool Percent = false;
    bool Dmx = false;
};
constexpr TRules Plain{};
constexpr TRules ZeroAsOne{true, false, false, false};
constexpr TRules Tenths{false, true, false, false};
constexpr TRules Percent{false, false, true, false};
constexpr TRules Dmx{false, false, false, true};

// Writes means one accepted write of Written and no dialog. Silent means no write, no dialog, and
// the typed text kept. OutOfRange means a beep, then an Error box saying the number is out of
// range, with the text kept. NotATime means only a beep with the hand icon.
enum TOutcome : uint8_t { Writes, Silent, OutOfRange, NotATime };

struct TConversionCase {
    const char* Name;
    TSFieldKind Kind;
    TRules Rules;
    const char* Typed;
    TOutcome Outcome;
    // Used only by Writes cases.
    double Written = 0;
};

// One second as a fraction of a day, the unit of the stored time, so 5 seconds is written as 5 *
// Second.
constexpr double Second = 1.0 / 86400;

}

TEST_F(TrnSkinEdits, TypedTextIsConvertedByTheFieldKindAndMustFitTheField)
{
    // Texts in the fixed start format, whatever the user's locale.
    const TFormatSettingsScope Pinned;
    // Percent maps 0..100 to 0..255 and rounds half to even, so 30 gives 76.5 then 76, and 50
    // gives 127.5 then 128. ZeroAsOne subtracts one first, so 256 writes 255 and 257 overflows,
    // while 0 stays 0. Tenths multiply by ten, so 12.34 writes 123 and 7000 would need 70000. With
    // both rules, 2.5 minus one is 1.5, written as 15.
    const TConversionCase Cases[] = {
        {"byte", FK_Byte, Plain, "200", Writes, 200},
        {"byte in hexadecimal", FK_Byte, Plain, "$FF", Writes, 255},
        {"byte 256", FK_Byte, Plain, "256", OutOfRange},
        {"negative byte", FK_Byte, Plain, "-1", OutOfRange},
        {"byte with letters", FK_Byte, Plain, "1x", Silent},
        {"percent 30", FK_Byte, Percent, "30", Writes, 76},
        {"percent 50, half to even", FK_Byte, Percent, "50", Writes, 128},
        {"percent 100", FK_Byte, Percent, "100", Writes, 255},
        {"percent 101", FK_Byte, Percent, "101", OutOfRange},
        {"byte 255 shown as 256", FK_Byte, ZeroAsOne, "256", Writes, 255},
        {"byte shown as 257", FK_Byte, ZeroAsOne, "257", OutOfRange},
        {"zero as one and percent 0", FK_Byte, {true, false, true, false}, "0", Writes, 0},
        {"zero as one and percent 50", FK_Byte, {true, false, true, false}, "50", Writes, 49},
        {"word", FK_Word, Plain, "65535", Writes, 65535},
        {"word 65536", FK_Word, Plain, "65536", OutOfRange},
        {"word of leading digits", FK_Word, Plain, "12abc", Writes, 12},
        {"negative word", FK_Word, Plain, "-3", OutOfRange},
        {"tenths 12.34", FK_Word, Tenths, "12.34", Writes, 123},
        {"tenths 12", FK_Word, Tenths, "12", Writes, 120},
        {"tenths 7000", FK_Word, Tenths, "7000", OutOfRange},
        {"tenths 6553.5", FK_Word, Tenths, "6553.5", Writes, 65535},
        {"tenths shown plus one", FK_Word, {true, true, false, false}, "2.5", Writes, 15},
        {"dmx 2.1", FK_Word, Dmx, "2.1", Writes, 513},
        {"dmx 128.511", FK_Word, Dmx, "128.511", Writes, 65535},
        {"dmx 129.1", FK_Word, Dmx, "129.1", OutOfRange},
        {"dmx channel 600", FK_Word, Dmx, "1.600", Silent},
        {"calibration", FK_CalibrateValue, Plain, "300", Writes, 300},
        {"small int", FK_SmallInt, Plain, "-32768", Writes, -32768},
        {"small int 32768", FK_SmallInt, Plain, "32768", OutOfRange},
        {"integer shown plus one", FK_Integer, ZeroAsOne, "8", Writes, 7},
        {"integer 0 shown plus one", FK_Integer, ZeroAsOne, "0", Writes, 0},
        {"smallest integer", FK_Integer, Plain, "-2147483648", Writes, -2147483648.0},
        {"integer 2147483648", FK_Integer, Plain, "2147483648", OutOfRange},
        {"integer with letters", FK_Integer, Plain, "abc", Silent},
        {"long word", FK_LongWord, Plain, "4294967295", Writes, 4294967295.0},
        {"long word 4294967296", FK_LongWord, Plain, "4294967296", OutOfRange},
        {"long word of 20 digits", FK_LongWord, Plain, "99999999999999999999", OutOfRange},
        {"long word shown plus one", FK_LongWord, ZeroAsOne, "4294967296", Writes, 4294967295.0},
        {"single", FK_Single, Plain, "2.5", Writes, 2.5},
        {"single too large", FK_Single, Plain, "1e39", OutOfRange},
        {"single with letters", FK_Single, Plain, "x", Silent},
        {"time in seconds", FK_TimeDate, Plain, "5", Writes, 5 * Second},
        {"time in minutes", FK_TimeDate, Plain, "1:05.5", Writes, 65.5 * Second},
        {"time with 75 seconds", FK_TimeDate, Plain, "1:75", NotATime},
        {"seconds and tenths", FK_Pros1000, Plain, "1.5", Writes, 1.5 * Second},
        {"tenths of a second", FK_ProsWord, Plain, "12.3", Writes, 123},
    };
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetObject(Obj);
    for (const TConversionCase& C : Cases) {
        ScriptedDialogs().Reset();
        Edit->SetFieldKind(C.Kind);
        Edit->SetZeroAsOne(C.Rules.ZeroAsOne);
        Edit->SetDivBy10Kind(C.Rules.DivBy10);
        Edit->SetProsKind(C.Rules.Percent);
        Edit->SetDmxStyle(C.Rules.Dmx);
        // Each case checks Writes against 0 or 1, so the fields are reset before every case.
        SetAllFieldsTo1(Obj);
        // The edit now shows the reset value, so the typed text differs from the shown text;
        // retyping the shown text would write nothing.
        Edit->ShowValue();
        std::string Message, Caption;
        if (C.Outcome == OutOfRange)
            ScriptedDialogs().AnswerShowModal([&](TObject* F) {
                auto* Box = dynamic_cast<TMessageForm*>(F);
                if (!Box)
                    return mrNone;
                Message = Box->Message()->Caption();
                Caption = Box->Caption();
                return mrOk;
            });
        TypeAndEnter(Edit, C.Typed);
        switch (C.Outcome) {
        case Writes:
            EXPECT_EQ(Obj->Writes, 1) << C.Name;
            EXPECT_NEAR(Stored(Obj, C.Kind), C.Written, 1e-9) << C.Name;
            EXPECT_TRUE(ScriptedDialogs().Calls().empty()) << C.Name;
            break;
        case Silent:
            EXPECT_EQ(Obj->Writes, 0) << C.Name;
            EXPECT_TRUE(ScriptedDialogs().Calls().empty()) << C.Name;
            // A silent refusal leaves the typed text in place for the user to correct.
            EXPECT_EQ(Edit->Text(), C.Typed) << C.Name;
            break;
        case OutOfRange:
            EXPECT_EQ(Obj->Writes, 0) << C.Name;
            EXPECT_EQ(DialogKinds(), (std::vector<TDialogKind>{dkBeep, dkShowModal})) << C.Name;
            EXPECT_EQ(Message, "Number is out of range!") << C.Name;
            EXPECT_EQ(Caption, "Error") << C.Name;
            EXPECT_EQ(Edit->Text(), C.Typed) << C.Name;
            break;
        case NotATime:
            EXPECT_EQ(Obj->Writes, 0) << C.Name;
            ASSERT_EQ(DialogKinds(), (std::vector<TDialogKind>{dkBeep})) << C.Name;
            // A bad time only beeps, with the hand icon, and opens no box.
            EXPECT_EQ(ScriptedDialogs().Calls()[0].Flags, static_cast<uint32_t>(MB_ICONHAND)) << C.Name;
            break;
        }
    }
}

TEST_F(TrnSkinEdits, GuidTextsAreWrittenAndABadOneRaisesTheConversionError)
{
    TkaEdit* Edit = PlaceEdit(FK_Guid);
    Edit->SetObject(Obj);
    // Lowercase hex without braces is accepted and stored, and reads back braced and in upper
    // case.
    TypeAndEnter(Edit, "01234567-89ab-CDEF-0123-456789ABCDEF");
    EXPECT_EQ(GUIDToString(Obj->Guid), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    Edit->SetText("01234567-89ab");
    // A cut GUID makes OM_StoreEdit throw EConvertError out to the caller and leaves the stored
    // GUID as it was.
    EXPECT_THROW(Edit->Perform(OM_StoreEdit, 0, 0), EConvertError);
    EXPECT_EQ(GUIDToString(Obj->Guid), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
}

TEST_F(TrnSkinEdits, TheWheelStepsTheFieldOneStepPerTurn)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetObject(Obj);
    Edit->SetFocus();
    Wheel(Edit->Handle(), WHEEL_DELTA);
    EXPECT_EQ(Obj->Byte, 5) << "without WheelInc the wheel steps nothing";
    Edit->SetWheelInc(true);
    Wheel(Edit->Handle(), WHEEL_DELTA);
    EXPECT_EQ(Obj->Byte, 6);
    EXPECT_EQ(Edit->Text(), "6");
    // Three notches down in one message still step only once, from 6 to 5: one step per wheel
    // message, with its sign giving the direction.
    Wheel(Edit->Handle(), -3 * WHEEL_DELTA);
    EXPECT_EQ(Obj->Byte, 5);

    std::vector<std::pair<int32_t, int32_t>> Steps;
    // The hook sees the step as 0, -1, and returning false leaves the byte at 5.
    Edit->OnIncField = [&](TObject*, TTarnObject*, TSFieldKind, uint32_t, int32_t X, int32_t Y) {
        Steps.emplace_back(X, Y);
        return false;
    };
    Wheel(Edit->Handle(), -WHEEL_DELTA);
    EXPECT_EQ(Steps, (std::vector<std::pair<int32_t, int32_t>>{{0, -1}}));
    EXPECT_EQ(Obj->Byte, 5);
}

TEST_F(TrnSkinEdits, DraggingWithTheRightButtonStepsByThePixelsMovedUp)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    Edit->SetWheelInc(true);
    Edit->SetObject(Obj);
    int Menus = 0;
    Edit->OnContextPopup = [&](TObject*, TPoint, bool& Handled) {
        ++Menus;
        Handled = true;
    };
    const TPoint Anchor = Edit->ClientToScreen({20, 10});
    Mouse->SetCursorPos(Anchor);
    // The press and a move with no travel focus the edit but step nothing.
    PostMessageA(Edit->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 10));
    PostMessageA(Edit->Handle(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(20, 10));
    Pump();
    EXPECT_TRUE(Edit->Focused());
    // Moving 3 pixels up steps 5 to 8, and the cursor is put back at the anchor.
    Mouse->SetCursorPos({Anchor.X, Anchor.Y - 3});
    PostMessageA(Edit->Handle(), WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(20, 7));
    Pump();
    EXPECT_EQ(Obj->Byte, 8);
    EXPECT_EQ(Edit->Text(), "8");
    EXPECT_EQ(Mouse->CursorPos(), Anchor);
    // Releasing after a drag shows no context menu, releases the capture and restores the default
    // cursor.
    PostMessageA(Edit->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(20, 10));
    Pump();
    EXPECT_EQ(Menus, 0);
    EXPECT_EQ(Mouse->Capture(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // A right click without a drag shows the context menu as usual.
    PostMessageA(Edit->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 10));
    PostMessageA(Edit->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(20, 10));
    Pump();
    EXPECT_EQ(Menus, 1);
    EXPECT_EQ(Obj->Byte, 8);
}

TEST_F(TrnSkinEdits, AnUpDownBesideTheEditShowsAndStepsTheValue)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    auto* UpDown = Place<TUpDown>(Form, 130, 8, 17, 21);
    UpDown->SetMax(255);
    UpDown->SetAssociate(Edit);
    Edit->SetObject(Obj);
    EXPECT_EQ(UpDown->Position(), 5);
    EXPECT_EQ(Edit->Text(), "5");
    // A click in the upper part of the up-down steps the field by one, and the edit and the
    // position follow the accepted 6.
    Click(UpDown->Handle(), UpDown->Width() / 2, 3);
    EXPECT_EQ(Obj->Byte, 6);
    EXPECT_EQ(Edit->Text(), "6");
    EXPECT_EQ(UpDown->Position(), 6);
    // A refused step leaves both showing the object's value.
    Obj->Refuse = true;
    Click(UpDown->Handle(), UpDown->Width() / 2, 3);
    EXPECT_EQ(Obj->Byte, 6);
    EXPECT_EQ(Edit->Text(), "6");
    EXPECT_EQ(UpDown->Position(), 6);

    auto* Caption = Place<TLabel>(Form, 8, 100, 40, 13);
    // The edit's label and up-down follow its visibility, and freeing the label clears MyLabel.
    Edit->SetMyLabel(Caption);
    Edit->Hide();
    EXPECT_FALSE(Caption->Visible());
    EXPECT_FALSE(UpDown->Visible());
    Edit->Show();
    EXPECT_TRUE(Caption->Visible());
    EXPECT_TRUE(UpDown->Visible());
    Caption->Free();
    EXPECT_EQ(Edit->MyLabel(), nullptr);
}

// ---- The combo box ----

TEST_F(TrnSkinEdits, ComboBoxListsTheValueNamesAndSelectsTheFieldsValue)
{
    TkaComboBox* Combo = PlaceCombo();
    // The combo defaults to a drop-down list, and setting FK_Byte reads back as FK_ByteKind.
    EXPECT_EQ(Combo->Style(), csDropDownList);
    Combo->SetFieldKind(FK_Byte);
    EXPECT_EQ(Combo->FieldKind(), FK_ByteKind);
    Combo->SetObject(Obj);
    // The tests show the three names selecting values 0, 5 and 9, so the starting 5 selects item
    // 1, and 7, which has no item, selects none.
    ASSERT_EQ(Combo->Items()->Count(), 3);
    EXPECT_EQ(Combo->Items()->Strings(2), "Full");
    EXPECT_EQ(Combo->ItemIndex(), 1);

    Obj->Change(9);
    EXPECT_EQ(Combo->ItemIndex(), 2);
    Obj->Change(7);
    EXPECT_EQ(Combo->ItemIndex(), -1);

    TheStatusList->Subscribe(Obj, Combo, 0, LiveDataBit);
    Obj->Mode = 0;
    // A status delivery reselects without writing.
    StatusUpdate();
    EXPECT_EQ(Combo->ItemIndex(), 0);
    EXPECT_EQ(Obj->Writes, 0);

    // Unbinding clears the list.
    Combo->Perform(OM_SetObject, 0, 0);
    EXPECT_EQ(Combo->Items()->Count(), 0);
}

TEST_F(TrnSkinEdits, ComboBoxWritesTheChoiceOnceWhenTheListCloses)
{
    TkaComboBox* Combo = PlaceCombo();
    Combo->SetObject(Obj);
    TheStatusList->Subscribe(Obj, Combo, 0, LiveDataBit);
    Combo->SetFocus();
    // F4 opens the list, and Down moves to item 2 without writing yet.
    PressKey(Combo->Handle(), VK_F4);
    ASSERT_TRUE(Combo->DroppedDown());
    EXPECT_TRUE(Combo->Dropping());
    PressKey(Combo->Handle(), VK_DOWN);
    EXPECT_EQ(Obj->Writes, 0);
    // A status delivery or a change notice while the user chooses leaves the choice alone.
    StatusUpdate();
    EXPECT_EQ(Combo->ItemIndex(), 2);
    Obj->NotifyFieldChanged(FK_Undefined, 0, false);
    EXPECT_EQ(Combo->ItemIndex(), 2);
    // Closing with Enter writes the chosen value 9 once.
    PressKey(Combo->Handle(), VK_RETURN);
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Obj->Mode, 9);
    EXPECT_EQ(Obj->Writes, 1);

    // Escape closes the list without a write and shows the object's value.
    PressKey(Combo->Handle(), VK_F4);
    PressKey(Combo->Handle(), VK_UP);
    PressKey(Combo->Handle(), VK_ESCAPE);
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Obj->Writes, 1);
    EXPECT_EQ(Combo->ItemIndex(), 2);

    // A refused write is answered by reloading.
    Obj->Refuse = true;
    PressKey(Combo->Handle(), VK_F4);
    PressKey(Combo->Handle(), VK_UP);
    PressKey(Combo->Handle(), VK_RETURN);
    // Up chose item 1, but the refused write reloads Mode 9 and item 2.
    EXPECT_EQ(Obj->Mode, 9);
    EXPECT_EQ(Combo->ItemIndex(), 2);
}

TEST_F(TrnSkinEdits, ComboBoxStoreEditWritesTheSelectionThroughItsHook)
{
    TkaComboBox* Combo = PlaceCombo();
    Combo->SetFieldParam2(4);
    Combo->SetObject(Obj);
    std::vector<int32_t> Hooked;
    Combo->OnSetField = [&](TObject*, TTarnObject*, TSFieldKind Kind, uint32_t, void* Data) {
        EXPECT_EQ(Kind, FK_ByteKind);
        int32_t Value;
        std::memcpy(&Value, Data, sizeof Value);
        Hooked.push_back(Value);
        return false;
    };
    // OM_StoreEdit sends item 0's value, 0, to the hook as an int32. The declining hook leaves
    // Writes at 0, and the combo reselects the object's item 1.
    Combo->SetItemIndex(0);
    Combo->Perform(OM_StoreEdit, 0, 0);
    EXPECT_EQ(Hooked, (std::vector<int32_t>{0}));
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Obj->Writes, 0);

    int NotDropped = 0;
    Combo->OnNotDropped = [&](TObject*) { ++NotDropped; };
    // OnNotDropped fires once when the list is closed in code.
    Combo->SetDroppedDown(true);
    Combo->SetDroppedDown(false);
    EXPECT_EQ(NotDropped, 1);
}

TEST_F(TrnSkinEdits, ComboBoxImageModeDrawsSwatchesInTallerItems)
{
    TkaComboBox* Combo = PlaceCombo();
    Combo->SetObject(Obj);
    // Image mode draws the items itself and shows eight rows, and items reach 32 pixels high only
    // once the list has dropped. Leaving image mode restores the list style, 16 rows and no
    // OnDrawItem.
    Combo->SetImageMode(true);
    EXPECT_EQ(Combo->Style(), csOwnerDrawFixed);
    EXPECT_EQ(Combo->DropDownCount(), 8);
    EXPECT_EQ(Combo->Items()->Count(), 3);
    EXPECT_LT(Combo->ItemHeight(), 32);
    Combo->SetDroppedDown(true);
    Pump();
    EXPECT_EQ(Combo->ItemHeight(), 32);
    Combo->SetDroppedDown(false);
    Combo->SetImageMode(false);
    EXPECT_EQ(Combo->Style(), csDropDownList);
    EXPECT_EQ(Combo->DropDownCount(), 16);
    EXPECT_FALSE(Combo->OnDrawItem);
}

// ---- The check box ----

TEST_F(TrnSkinEdits, CheckBoxWaitsForTheObjectToConfirmAClick)
{
    // Bit 3 of the starting 5 is clear, so the box starts unchecked. A click writes 13, which is 5
    // with bit 3 set, and a second click clears it back to 5.
    TkaCheckBox* Check = PlaceCheck(FK_Byte, 3);
    int Taken = 0;
    Check->OnDataChanged = [&](TObject*) { ++Taken; };
    Check->SetObject(Obj);
    EXPECT_FALSE(Check->Checked());
    EXPECT_EQ(Taken, 1);
    Click(Check->Handle(), 5, 8);
    EXPECT_EQ(Obj->Byte, 13);
    EXPECT_TRUE(Check->Checked());
    Click(Check->Handle(), 5, 8);
    EXPECT_EQ(Obj->Byte, 5);
    EXPECT_FALSE(Check->Checked());

    Obj->Refuse = true;
    // The refused click leaves the box unchecked and Writes at 2, counting only the two accepted
    // clicks.
    Click(Check->Handle(), 5, 8);
    EXPECT_EQ(Obj->Byte, 5);
    EXPECT_FALSE(Check->Checked());
    EXPECT_EQ(Obj->Writes, 2);
}

TEST_F(TrnSkinEdits, CheckBoxWritesBooleansAndBitsOfEachKind)
{
    struct Case {
        TSFieldKind Kind;
        uint8_t Bit;
        std::function<uint32_t()> Value;
        uint32_t AfterClick;
    };
    // Word bit 9 turns 5 into 0x205, and LongWord bit 31 turns it into 0x80000005. Bit 36 of
    // Fk_LongBits shows in Bits as 0x10, bit 36 minus 32.
    const Case Cases[] = {
        {FK_Bool, 0, [&] { return uint32_t(Obj->Bool); }, 1},
        {FK_Word, 9, [&] { return uint32_t(Obj->Word); }, 0x205},
        {FK_LongWord, 31, [&] { return Obj->Long; }, 0x80000005},
        {Fk_LongBits, 36, [&] { return Obj->Bits; }, 0x10},
    };
    for (const Case& C : Cases) {
        TkaCheckBox* Check = PlaceCheck(C.Kind, C.Bit);
        Check->SetObject(Obj);
        EXPECT_FALSE(Check->Checked()) << C.Kind;
        Click(Check->Handle(), 5, 8);
        EXPECT_EQ(C.Value(), C.AfterClick) << C.Kind;
        EXPECT_TRUE(Check->Checked()) << C.Kind;
        // Each box is freed before the next case places its own at the same spot.
        Check->Free();
    }
}

TEST_F(TrnSkinEdits, CheckBoxFollowsStatusDeliveries)
{
    TkaCheckBox* Check = PlaceCheck(FK_Byte, 3);
    Check->SetObject(Obj);
    int Taken = 0;
    Check->OnDataChanged = [&](TObject*) { ++Taken; };
    TheStatusList->Subscribe(Obj, Check, 0, LiveDataBit);
    // 8 has bit 3 set, so the delivery checks the box without a write.
    Obj->Byte = 8;
    StatusUpdate();
    EXPECT_TRUE(Check->Checked());
    EXPECT_EQ(Taken, 1);
    EXPECT_EQ(Obj->Writes, 0);
}

// ---- Binding ----

TEST_F(TrnSkinEdits, BindTrnSkinControlBindsTheFieldControlsAndLeavesOthersAlone)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    TkaComboBox* Combo = PlaceCombo();
    TkaCheckBox* Check = PlaceCheck(FK_Byte, 0);
    Check->SetEnabled(false);
    // Other is left alone, and binding keeps each control's Enabled as it was; bit 0 of 5 is set,
    // so the box comes up checked.
    for (TControl* Control : std::initializer_list<TControl*>{Edit, Combo, Check, Other})
        BindTrnSkinControl(Control, Obj);
    EXPECT_EQ(Edit->BoundObject(), Obj);
    EXPECT_EQ(Combo->BoundObject(), Obj);
    EXPECT_EQ(Check->BoundObject(), Obj);
    EXPECT_EQ(Edit->Text(), "5");
    EXPECT_TRUE(Check->Checked());
    EXPECT_TRUE(Edit->Enabled());
    EXPECT_FALSE(Check->Enabled());
    // Each bound control adds one listener to Imagedata, and binding to nullptr removes it again.
    EXPECT_EQ(Imagedata->Listeners.size(), 3u);

    for (TControl* Control : std::initializer_list<TControl*>{Edit, Combo, Check})
        BindTrnSkinControl(Control, nullptr);
    EXPECT_TRUE(Imagedata->Listeners.empty());
}

TEST_F(TrnSkinEdits, ControlsGoQuietlyAfterTheStatusListWasFreed)
{
    TkaEdit* Edit = PlaceEdit(FK_Byte);
    TkaComboBox* Combo = PlaceCombo();
    TkaCheckBox* Check = PlaceCheck(FK_Byte, 0);
    for (TControl* Control : std::initializer_list<TControl*>{Edit, Combo, Check}) {
        BindTrnSkinControl(Control, Obj);
        TheStatusList->Subscribe(Obj, Control, 0, LiveDataBit);
    }
    // With the status list gone, freeing subscribed controls must not throw; the list is recreated
    // afterwards so the fixture has one again.
    FreeStatusList();
    EXPECT_NO_THROW(Edit->Free());
    EXPECT_NO_THROW(Combo->Free());
    EXPECT_NO_THROW(Check->Free());
    EXPECT_TRUE(Imagedata->Listeners.empty());
    CreateStatusList();
}

// ---- The field item painter ----

TEST_F(TrnSkinEdits, DrawFieldItemPaintsTheSwatchFramedBesideTheText)
{
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(100, 20);
    TCanvas* C = Picture->Canvas();
    C->Brush()->SetColor(clWhite);

    TRect R{0, 0, 100, 20};
    // Without a swatch colour nothing is drawn: the call returns false and R keeps its left edge.
    EXPECT_FALSE(DrawFieldItem(C, R, Obj, 5, true, {}, "Dim", 1, FieldId, FK_ByteKind));
    EXPECT_EQ(R.Left, 0);

    Obj->SwatchColor = clRed;
    EXPECT_TRUE(DrawFieldItem(C, R, Obj, 5, true, {}, "Dim", 1, FieldId, FK_ByteKind));
    // With a swatch, R's left edge moves past it to 24 for the text, the bright red swatch gets a
    // black frame, and the brush goes back to the item's white.
    EXPECT_EQ(R.Left, 24);
    EXPECT_EQ(C->Pixels(10, 10), clRed);
    EXPECT_EQ(C->Pixels(0, 0), clBlack) << "the frame around a bright swatch";
    EXPECT_EQ(C->Brush()->Color(), clWhite) << "the item's colour again";
    EXPECT_GT(CountPixels(Picture.get(), {24, 0, 100, 20}, [](TColor Pixel) { return Pixel != clWhite; }), 0)
        << "the text";

    TRect Bare{0, 0, 100, 20};
    EXPECT_TRUE(DrawFieldItem(C, Bare, Obj, 5, false, {}, "Dim", 1, FieldId, FK_ByteKind));
    // With that flag false the text starts at 20, and an unbound item draws nothing.
    EXPECT_EQ(Bare.Left, 20);
    TRect Unbound{0, 0, 100, 20};
    EXPECT_FALSE(DrawFieldItem(C, Unbound, nullptr, 5, true, {}, "Dim", 1, FieldId, FK_ByteKind));
}

TEST(ContrastFrameColour, BrightColoursGetBlackSelectedDarkOnesWhite)
{
    struct Case {
        TColor Colour;
        TOwnerDrawState State;
        TColor Frame;
    };
    const Case Cases[] = {
        {clWhite, {}, clBlack},
        {RGB(193, 0, 0), {odSelected}, clBlack},
        {RGB(0, 0, 193), {}, clBlack},
        {RGB(192, 192, 192), {}, RGB(192, 192, 192)},
        {RGB(100, 20, 0), {odSelected}, clWhite},
        {RGB(100, 20, 0), {odFocused}, RGB(100, 20, 0)},
    };
    // The cases fit this rule: a component above 192 gives black; otherwise odSelected gives
    // white; otherwise, focused or not, the colour itself is used.
    for (const Case& C : Cases)
        EXPECT_EQ(ContrastFrameColour(C.Colour, C.State), C.Frame) << std::hex << C.Colour;
}
