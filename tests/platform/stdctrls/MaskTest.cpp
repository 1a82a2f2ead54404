/*
 * Tests the masked edit at two levels: TEditMask, which turns a raw text into the shown text and
 * back and finds the first blank required position, and TMaskEdit, which applies the mask to
 * typing, selections, backspace, validation, removal of the mask and change handlers that free the
 * edit. Each control test builds a form with MakeForm, places the edit, shows and focuses it, and
 * frees the form at the end. Keys go in as WM_CHAR messages sent straight to the window, so each
 * one is handled before SendMessageA returns and no message pump is needed.
 */
#include "platform/stdctrls/Mask.h"

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/ScriptedDialogs.h"

namespace {
// Sends each character as one WM_CHAR with a repeat count of 1. The cast to uint8_t stops a
// character above 127 from being sign-extended into a huge wParam.
void Type(TWinControl* Control, const std::string& Text)
{
    for (char C : Text)
        SendMessageA(Control->Handle(), WM_CHAR, static_cast<uint8_t>(C), 1);
}

// A three-position digit edit whose max length of 3 matches the mask's three positions; Left
// places it across the form.
TMaskEdit* OctetEdit(TForm* Form, int Left)
{
    auto* Edit = Place<TMaskEdit>(Form, Left, 16, 25, 21);
    Edit->SetEditMask("999;1;_");
    Edit->SetMaxLength(3);
    return Edit;
}
}

TEST(Mask, EditMasksMapTextsToWhatTheEditShows)
{
    struct TCase {
        const char* Mask;
        const char* Text;
        const char* Shown;
        const char* Back;
    };
    // Each row maps Text through EditTextOf to Shown, then Shown through TextOf to Back. Blanks
    // show as the mask's third field and come back as spaces; a refused character such as x in a
    // digit position leaves that position blank; 12345 is cut to the three positions; with a
    // second field of 0 the literal ':' shows but is left out of Back; '>' and '<' force case, and
    // '\\-' makes '-' a literal.
    const TCase Cases[] = {
        {"999;1;_", "192", "192", "192"},
        {"999;1;_", "0", "0__", "0  "},
        {"999;1;_", "", "___", "   "},
        {"999;1;_", "19x", "19_", "19 "},
        {"999;1;_", "12345", "123", "123"},
        {"00:00;1;_", "12:30", "12:30", "12:30"},
        {"00:00;0;_", "1230", "12:30", "1230"},
        {"00:00;1;*", "1", "1*:**", "1 :  "},
        {">LL-999;1;_", "ab-7", "AB-7__", "AB-7  "},
        {"<ll\\-aa;1;_", "XY-z9", "xy-z9", "xy-z9"},
        {"#99;1;_", "-12", "-12", "-12"},
        {"cc;1;_", "%&", "%&", "%&"},
    };
    for (const TCase& C : Cases) {
        TEditMask Mask(C.Mask);
        EXPECT_EQ(Mask.EditTextOf(C.Text), C.Shown) << C.Mask << " / " << C.Text;
        EXPECT_EQ(Mask.TextOf(C.Shown), C.Back) << C.Mask << " / " << C.Text;
    }
    // In 00-LL, indices 0 and 1 are digits, 2 is the literal '-', and 3 and 4 are required
    // letters, so in 12-A_ the first blank required position is 4; a filled text gives -1.
    TEditMask Required("00-LL;1;_");
    EXPECT_EQ(Required.FirstMissing("12-A_"), 4);
    EXPECT_EQ(Required.FirstMissing("12-AB"), -1);
    EXPECT_TRUE(TEditMask("").Empty());
}

TEST(Mask, OctetEditsHoldUpToThreeDigits)
{
    TForm* Form = MakeForm(200, 60);
    TMaskEdit* Edit = OctetEdit(Form, 49);
    Edit->SetText("255");
    Form->Show();
    EXPECT_EQ(Edit->Text(), "255");
    EXPECT_EQ(Edit->EditText(), "255");

    // A short text is padded to the mask's length: blank as '_' in the shown text, as spaces in
    // Text.
    Edit->SetText("0");
    EXPECT_EQ(Edit->EditText(), "0__");
    EXPECT_EQ(Edit->Text(), "0  ");
    Edit->SetText("");
    EXPECT_EQ(Edit->Text(), "   ");

    // Typing fills the positions; a letter is refused with a beep.
    int Changes = 0;
    // Typing 1a9 from position 0: 1 and 9 fill positions 0 and 1 and each raises OnChange, so
    // Changes is 2, while the refused 'a' leaves the caret where it was and is the single beep
    // ScriptedDialogs records.
    Edit->OnChange = [&](TObject*) { ++Changes; };
    Edit->SetFocus();
    Edit->SetSelStart(0);
    Type(Edit, "1a9");
    EXPECT_EQ(Edit->EditText(), "19_");
    EXPECT_EQ(Changes, 2);
    std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Kind, dkBeep);
    // The caret is at position 2, so 2 fills the last position and the 7 finds none left, giving
    // 192.
    Type(Edit, "27");
    EXPECT_EQ(Edit->Text(), "192");
    // Backspace empties the position before the caret.
    Type(Edit, "\b");
    // Backspace blanks position 2 instead of removing a character, so the length stays three.
    EXPECT_EQ(Edit->EditText(), "19_");
    EXPECT_TRUE(Edit->Modified());
    Form->Free();
}

TEST(Mask, TypingOverASelectionReplacesIt)
{
    TForm* Form = MakeForm(200, 60);
    auto* Edit = Place<TMaskEdit>(Form, 8, 8, 100, 21);
    Edit->SetEditMask("00:00;1;_");
    Edit->SetText("12:30");
    Form->Show();
    Edit->SetFocus();
    Edit->SelectAll();
    // The whole selection is blanked first; 9, 4 and 5 then fill positions 0, 1 and 3, stepping
    // over the literal ':' at 2, and the caret stops at 4, the next blank.
    Type(Edit, "945");
    EXPECT_EQ(Edit->EditText(), "94:5_");
    EXPECT_EQ(Edit->SelStart(), 4);
    Form->Free();
}

// Each way the user changes a masked text runs the change's handler, which may free the
// edit: the edit is then touched no more.
TEST(Mask, AnEditFreedByTheHandlerOfAUsersChangeIsNotUsedAfterwards)
{
    struct TCase {
        const char* Name;
        UINT Msg;
        WPARAM Key;
    };
    const TCase Cases[] = {
        {"typed", WM_CHAR, '7'},     {"backspace", WM_CHAR, '\b'}, {"delete", WM_KEYDOWN, VK_DELETE},
        {"escape", WM_CHAR, '\x1b'}, {"paste", WM_PASTE, 0},       {"cut", WM_CUT, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 60);
        TMaskEdit* Edit = OctetEdit(Form, 8);
        Form->Show();
        Edit->SetFocus();
        Type(Edit, "12");
        Edit->SetSelStart(1);
        // For the paste case the clipboard first receives the edit's own 12, so the paste has text
        // to insert.
        if (C.Msg == WM_PASTE) {
            Edit->SelectAll();
            Edit->CopyToClipboard();
        }
        {
            // The watch spans only the one message that raises OnChange and its handler's freeing
            // of the edit.
            TFreedMemoryWatch Watch;
            Edit->OnChange = FreeingHandler(Edit);
            SendMessageA(Edit->Handle(), C.Msg, C.Key, 1);
        }
        // FreeingHandler was given Edit and leaves it null once it has freed the edit, so null
        // here shows that the message raised OnChange.
        EXPECT_EQ(Edit, nullptr);
        Form->Free();
    }
}

TEST(Mask, LeavingWithARequiredPositionEmptyRaises)
{
    TForm* Form = MakeForm(200, 60);
    auto* Edit = Place<TMaskEdit>(Form, 8, 8, 100, 21);
    Edit->SetEditMask("00-LL;1;_");
    Form->Show();
    Edit->SetFocus();
    // 12A fills both digits and the first letter, leaving the required letter at index 4 blank.
    Type(Edit, "12A");
    try {
        Edit->ValidateEdit();
        ADD_FAILURE() << "no error";
    } catch (const EDBEditError& E) {
        EXPECT_EQ(E.Message(), "Invalid input value.  Use escape key to abandon changes");
    }
    // The failed validation moves the caret to the first blank required position, 4, so the B
    // typed next fills it.
    EXPECT_EQ(Edit->SelStart(), 4);
    Type(Edit, "B");
    EXPECT_NO_THROW(Edit->ValidateEdit());
    Form->Free();
}

TEST(Mask, WithoutAMaskTheEditIsPlain)
{
    TForm* Form = MakeForm(200, 60);
    auto* Edit = Place<TMaskEdit>(Form, 8, 8, 100, 21);
    Edit->SetEditMask("999;1;_");
    Edit->SetText("42");
    Form->Show();
    Edit->SetEditMask("");
    EXPECT_FALSE(Edit->IsMasked());
    // The text is kept as the masked edit last held it, with the blank third position now a space.
    EXPECT_EQ(Edit->Text(), "42 ");
    Edit->SetText("Box name");
    Edit->SetSelStart(8);
    Type(Edit, "!");
    EXPECT_EQ(Edit->Text(), "Box name!");
    // Any control reads the masked text through the same call.
    Edit->SetEditMask("999;1;_");
    TControl* Plain = Edit;
    // Box name has no digits, so with the mask back each of the three positions is blank and reads
    // as a space.
    EXPECT_EQ(Plain->Text(), "   ");
    Form->Free();
}
