// The typed edit: what each kind lets through, values to text and back, the live
// re-formatting, range checks, and the template mask.
#include "Components/xc/XcCustomMaskEdit.h"

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcClass.h"
#include "Components/xc/XcCurrencySettings.h"
#include "Components/xc/core/XcDateFormat.h"
#include "XcApplicationFixture.h"
#include "platform/core/SysUtils.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"

namespace {

// The number and currency texts of the United States, fixed, with the minus before the
// symbol.
TFormatSettings UnitedStates()
{
    // Only the negative currency pattern is set here; every later expectation, such as 1234.5
    // shown as "1,234.5 m" or -12.5 as "-$12.50", is written against these settings.
    TFormatSettings Settings;
    Settings.NegCurrFormat = 1;
    return Settings;
}

// Fixture for every typed-edit test: a shown form with two library edits, Edit under test and
// Other, which exists only so that the focus can be moved away from Edit and its leave checks run.
class XcCustomMaskEdit : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form = MakeForm(300, 100);
        Edit = ::Place<TXcCustomMaskEdit>(Form, 10, 10, 160, 21, "Edit");
        Other = ::Place<TXcCustomMaskEdit>(Form, 10, 40, 160, 21, "Other");
        // Only Edit's validation errors are counted, so a test that ends with Errors at 0 shows
        // that none of its steps reached OnValidationError.
        Edit->OnValidationError = [this](TObject*) { ++Errors; };
        // The form is shown and its messages pumped before any test sends messages straight to the
        // edit.
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        // DeletingLeavesTheSuffixWhole installs a popup tracker; it is cleared for every test so
        // that no later test's menu is answered by it.
        SetPopupMenuTracker(nullptr);
        // Freeing the form also frees Edit and Other, which were placed on it.
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    // Each character goes in as WM_CHAR through Perform, with no key-down before it, so the
    // key-press handler and the kind's filter run but no arrow or editing key is seen. The cast to
    // uint8_t keeps characters above 127 from reaching wParam as negative numbers.
    void Type(const std::string& Keys)
    {
        for (char C : Keys)
            Edit->Perform(WM_CHAR, static_cast<uint8_t>(C), 0);
    }
    // Text first, then caret, then selection length, so that the caret and the selection apply to
    // the new text. Positions are 1-based: in "12" caret 1 is before the 1 and caret 3 is after
    // the 2.
    void Put(const std::string& Text, int Caret, int SelLength = 0)
    {
        Edit->SetText(Text);
        Edit->SetCursorPos(Caret);
        Edit->SetSelLength(SelLength);
    }

    // The pinned settings live as long as the fixture, so every test starts from the same
    // separators and currency patterns.
    TFormatSettingsScope Pinned{UnitedStates()};
    TForm* Form = nullptr;
    TXcCustomMaskEdit* Edit = nullptr;
    TXcCustomMaskEdit* Other = nullptr;
    int Errors = 0;
};

}  // namespace

TEST_F(XcCustomMaskEdit, ANewEditIsAnEmptyTemplateThatTakesNothing)
{
    // A new edit is kind 8 with an empty template.
    EXPECT_EQ(Edit->MaskType(), 8);
    EXPECT_EQ(Edit->Text(), "");
    // Neither typed characters nor a replaced selection add anything while the template has no
    // positions.
    Type("a1_");
    Edit->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(Edit->Text(), "");
    // Switching to kind 0 turns the empty text into "0"; with "5" already in the edit the switch
    // keeps it.
    Edit->SetMaskType(0);
    EXPECT_EQ(Edit->Text(), "0");
    Edit->SetText("5");
    Edit->SetMaskType(0);
    EXPECT_EQ(Edit->Text(), "5");
}

TEST_F(XcCustomMaskEdit, EachKindLetsThroughWhatItHolds)
{
    // Caret and Cursor are 1-based positions, Result is the text after Keys are typed one by one.
    const struct {
        uint8_t Kind;
        int Radix;
        const char* Text;
        int Caret;
        int SelLength;
        const char* Keys;
        const char* Result;
        int Cursor;
    } Cases[]{
        {0, 16, "", 1, 0, "aF1G", "aF1", 4},     {0, 10, "12", 1, 0, "-", "-12", 2},  {0, 10, "12", 3, 0, "-", "12", 3},
        {0, 10, "-12", 1, 0, "5", "-12", 1},      {0, 10, "-12", 1, 3, "-", "-", 2},   {1, 10, "12", 1, 0, "-", "12", 1},
        {1, 2, "1", 2, 0, "210", "110", 4},       {2, 10, "1.5", 1, 0, ".7", "1.75", 4}, {2, 10, "1.5", 1, 0, "-", "-1.5", 2},
        {2, 10, "-15", 3, 0, ".", "-1.5", 4},     {2, 10, "-15", 2, 0, ".", "-.15", 3},     {2, 10, "-15", 1, 0, "3", "-15", 1}, {7, 10, "", 1, 0, "1a2:x3", "12:3", 5},
        {9, 10, "", 1, 0, "a-.", "a-.", 4},
    };
    // Traced cases: in radix 16 "aF1G" keeps a, F and 1 and drops G, leaving the caret at 4; a
    // minus goes in only at the front (caret 1), never at the end or after an existing minus; a
    // digit is refused in front of a minus. Kind 1 refuses the minus, and in radix 2 "210" keeps
    // only 1 and 0. With "1.5" and the caret at 1, the typed "." moves the caret past the existing
    // separator, so 7 lands after it as "1.75" with the caret at 4.
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Kind) + " " + C.Keys);
        // Kind 9 takes letters, minus and dot alike; kind 7 keeps digits and colons, so "1a2:x3"
        // becomes "12:3".
        Edit->SetMaskType(C.Kind);
        Edit->SetRadix(C.Radix);
        Put(C.Text, C.Caret, C.SelLength);
        Type(C.Keys);
        EXPECT_EQ(Edit->Text(), C.Result);
        EXPECT_EQ(Edit->CursorPos(), C.Cursor);
    }
}

// OnKeyPress sees every typed character, refused ones included, and the kind's filter runs on the
// key the handler leaves: '5' changed to 'x' is still refused by kind 7.
TEST_F(XcCustomMaskEdit, OnKeyPressSeesRefusedCharactersAndCannotSlipOnePastTheFilter)
{
    std::string Seen;
    Edit->OnKeyPress = [&](TObject*, char& Key) {
        Seen += Key;
        if (Key == '5')
            Key = 'x';
    };
    Edit->SetMaskType(7);
    Put("", 1);
    Type("1q5");
    // All three characters reached the handler, but only '1' got through: 'q' and the 'x' the
    // handler made are both refused.
    EXPECT_EQ(Seen, "1q5");
    EXPECT_EQ(Edit->Text(), "1");
}

TEST_F(XcCustomMaskEdit, PastesAreFilteredByKind)
{
    // A paste is taken whole or not at all. Traced: ".7" into "1.5" is refused for its second
    // separator, but into "15" at the end it gives "15.7"; "1x" is refused for its x; "-5" goes in
    // only at the front of "12", giving "-512"; a digit pasted in front of an existing minus is
    // refused for kinds 0 and 2.
    const struct {
        uint8_t Kind;
        const char* Text;
        int Caret;
        const char* Pasted;
        const char* Result;
    } Cases[]{{2, "1.5", 4, ".7", "1.5"}, {2, "15", 3, ".7", "15.7"}, {2, "15", 2, "-1", "15"},
              {0, "-5", 3, "-1", "-5"},   {0, "5", 2, "1x", "5"},     {1, "5", 2, "12", "512"},
              {0, "12", 3, "-5", "12"},   {0, "12", 2, "-5", "12"},   {0, "12", 1, "-5", "-512"},
              {0, "-5", 1, "3", "-5"},    {2, "-5", 1, "3", "-5"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Text) + " + " + C.Pasted);
        Edit->SetMaskType(C.Kind);
        Put(C.Text, C.Caret);
        // EM_REPLACESEL with wParam 1 replaces the selection, here the empty selection at the
        // caret, with the pasted text.
        Edit->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(C.Pasted));
        EXPECT_EQ(Edit->Text(), C.Result);
    }
}

TEST_F(XcCustomMaskEdit, FixedNumbersAreReformattedWhileTyped)
{
    // Kind 3 with two decimals fills an empty text up to "0.00" and "1.5" up to "1.50".
    Edit->SetMaskType(3);
    Edit->SetDecimals(2);
    EXPECT_EQ(Edit->Text(), "0.00");
    Edit->SetText("1.5");
    EXPECT_EQ(Edit->Text(), "1.50");
    // A digit typed at the end, past the second decimal, leaves "1.50".
    Put("1.50", 5);
    Type("3");
    EXPECT_EQ(Edit->Text(), "1.50");
    // With MaxLength 4 a digit typed at the front would make "71.50", five characters, so the text
    // stays "1.50"; neither refusal raises a validation error.
    Edit->SetMaxLength(4);
    Put("1.50", 1);
    Type("7");
    EXPECT_EQ(Edit->Text(), "1.50");
    EXPECT_EQ(Errors, 0);
}

TEST_F(XcCustomMaskEdit, GroupedNumbersKeepTheirSuffixWhenReformatted)
{
    // Kind 4 groups thousands: with one decimal and suffix " m", 1234.5 is shown as "1,234.5 m".
    Edit->SetMaskType(4);
    Edit->SetDecimals(1);
    Edit->SetSuffix(" m");
    Edit->SetFloatValue(1234.5);
    EXPECT_EQ(Edit->Text(), "1,234.5 m");
    Put("1,234.5 m", 1);
    // The 9 typed at the front is regrouped into "91,234.5 m", suffix kept, and the value reads
    // back as 91234.5.
    Type("9");
    EXPECT_EQ(Edit->Text(), "91,234.5 m");
    EXPECT_DOUBLE_EQ(Edit->GetFloatValue(), 91234.5);
}

TEST_F(XcCustomMaskEdit, ValuesRoundTripPerKindWithAndWithoutSuffix)
{
    const struct {
        uint8_t Kind;
        int Radix;
        double Value;
        const char* Text;
    } Cases[]{{0, 16, -2801, "-AF1"}, {1, 8, 64, "100"}, {2, 2, 5, "101"}, {2, 10, -2.5, "-2.5"}, {3, 10, -3.5, "-3.5"}, {4, 10, 12345, "12,345.0"}};
    // Each case runs once without and once with a suffix, which must follow the number text
    // exactly.
    for (const char* Suffix : {"", " px"}) {
        for (const auto& C : Cases) {
            SCOPED_TRACE(std::to_string(C.Kind) + Suffix);
            // Traced texts: -2801 in radix 16 is "-AF1" (10*256 + 15*16 + 1 = 2801); 64 in radix 8
            // is "100"; kind 2 also takes a radix, so 5 in radix 2 is "101"; kind 4 shows 12345 as
            // "12,345.0".
            Edit->SetMaskType(C.Kind);
            Edit->SetRadix(C.Radix);
            Edit->SetSuffix(Suffix);
            Edit->SetFloatValue(C.Value);
            EXPECT_EQ(Edit->Text(), std::string(C.Text) + Suffix);
            // Each kind is read back the way it can be: kind 0 as an integer, kind 1 only as text,
            // since its integer reader raises, kinds 2 and 4 as floats; kind 3 is not read back.
            if (C.Kind == 0) {
                EXPECT_EQ(Edit->GetIntegerValue(), static_cast<int32_t>(C.Value));
            } else if (C.Kind == 1) {
                EXPECT_EQ(Edit->TextWithoutSuffix(), C.Text);
            } else if (C.Kind != 3) {
                EXPECT_DOUBLE_EQ(Edit->GetFloatValue(), C.Value);
            }
            // Every case goes back to kind 9 before the next one, so each switch to a case's kind
            // starts from the same kind.
            Edit->SetMaskType(9);
        }
    }
    EXPECT_EQ(Errors, 0);
}

TEST_F(XcCustomMaskEdit, AnUnsignedEditShowsTheMagnitudeOfTheWholeValue)
{
    // Kind 1 shows the magnitude of the value, truncated and not limited to 32 bits: -2147483648
    // shows as "2147483648", -5.7 as "5", and 4294967296 in full.
    Edit->SetMaskType(1);
    const struct {
        double Value;
        const char* Text;
    } Cases[]{{2147483648.0, "2147483648"}, {-2147483648.0, "2147483648"}, {-5.7, "5"}, {4294967296.0, "4294967296"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Edit->SetFloatValue(C.Value);
        EXPECT_EQ(Edit->Text(), C.Text);
    }
}

TEST_F(XcCustomMaskEdit, ReadingAnotherKindsValueRaises)
{
    // On kind 1 each typed reader, integer, float, date and time, raises EXcWrongDataType.
    Edit->SetMaskType(1);
    EXPECT_THROW(
        {
            try {
                Edit->GetIntegerValue();
            } catch (const EXcWrongDataType& E) {
                EXPECT_STREQ(E.what(), "No integer entered");
                throw;
            }
        },
        EXcWrongDataType);
    EXPECT_THROW(Edit->GetFloatValue(), EXcWrongDataType);
    EXPECT_THROW(Edit->GetDateValue(), EXcWrongDataType);
    EXPECT_THROW(Edit->GetTimeValue(), EXcWrongDataType);
}

TEST_F(XcCustomMaskEdit, UnreadableTextsGoToValidationErrorAndStay)
{
    // "99999999999" is beyond a 32-bit integer, so reading it gives 0 and one validation error.
    Edit->SetMaskType(0);
    Edit->SetText("99999999999");
    EXPECT_EQ(Edit->GetIntegerValue(), 0);
    EXPECT_EQ(Errors, 1);
    // Under kind 2, "x1" reads as 0 with a second error; neither failed read changes the text.
    Edit->SetMaskType(2);
    Edit->SetText("x1");
    EXPECT_EQ(Edit->GetFloatValue(), 0);
    EXPECT_EQ(Errors, 2);
    EXPECT_EQ(Edit->Text(), "x1");
}

TEST_F(XcCustomMaskEdit, ASuffixFollowsTheNumber)
{
    // A suffix set after the text is appended to it, and the integer value is read without it.
    Edit->SetMaskType(0);
    Edit->SetText("12");
    Edit->SetSuffix(" px");
    EXPECT_EQ(Edit->Text(), "12 px");
    EXPECT_EQ(Edit->GetIntegerValue(), 12);
    // Caret 4 is inside the suffix (before the p), so the 3 is refused.
    Put("12 px", 4);
    Type("3");
    EXPECT_EQ(Edit->Text(), "12 px");
    // On an empty text the typed digit shows as "4" with no suffix after it.
    Put("", 1);
    Type("4");
    EXPECT_EQ(Edit->Text(), "4");
}

TEST_F(XcCustomMaskEdit, DeletingLeavesTheSuffixWhole)
{
    Edit->SetMaskType(0);
    // The popup tracker stands in for a real menu: for the right-click cases it picks the built-in
    // menu's "&Delete" item, or nothing when there is none.
    Edit->SetSuffix(" px");
    // Msg WM_KEYDOWN with the key, WM_CLEAR (the Delete command), or WM_RBUTTONUP (the
    // built-in menu's "&Delete" chosen).
    SetPopupMenuTracker([](TPopupMenu* Menu, TPoint) -> TMenuItem* {
        // Menu items are matched by caption, accelerator ampersand included.
        for (int I = 0; I < Menu->Items()->Count(); ++I)
            if (Menu->Items()->Items(I)->Caption() == "&Delete")
                return Menu->Items()->Items(I);
        return nullptr;
    });
    // Traced cases on "12 px" (1-based caret): Backspace at 6 or 4 and Delete at 3 would each
    // remove a suffix character and are refused, while Backspace at 3 and Delete at 2 remove the
    // 2. A selection is cut down to its number part: 1+5 leaves " px", 2+4 leaves "1 px", and a
    // selection wholly in the suffix, such as 4+2 or 3+3, leaves the text as it was.
    const struct {
        int Caret;
        int SelLength;
        uint32_t Msg;
        uint16_t Key;
        const char* Result;
    } Cases[]{{6, 0, WM_KEYDOWN, VK_BACK, "12 px"},   {4, 0, WM_KEYDOWN, VK_BACK, "12 px"},
              {3, 0, WM_KEYDOWN, VK_BACK, "1 px"},    {3, 0, WM_KEYDOWN, VK_DELETE, "12 px"},
              {2, 0, WM_KEYDOWN, VK_DELETE, "1 px"},  {4, 2, WM_KEYDOWN, VK_BACK, "12 px"},
              {4, 2, WM_KEYDOWN, VK_DELETE, "12 px"}, {1, 5, WM_KEYDOWN, VK_BACK, " px"},
              {2, 4, WM_KEYDOWN, VK_DELETE, "1 px"},  {1, 5, WM_CLEAR, 0, " px"},
              {3, 3, WM_CLEAR, 0, "12 px"},           {2, 2, WM_CLEAR, 0, "1 px"},
              {1, 5, WM_RBUTTONUP, 0, " px"},         {3, 3, WM_RBUTTONUP, 0, "12 px"},
              {2, 2, WM_RBUTTONUP, 0, "1 px"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Caret) + "+" + std::to_string(C.SelLength) + " message " + std::to_string(C.Msg) +
                     " key " + std::to_string(C.Key));
        // Put already sets the caret; the selection start and length are then set explicitly, so
        // every message sees the same selection.
        Put("12 px", C.Caret);
        Edit->SetSelStart(C.Caret);
        Edit->SetSelLength(C.SelLength);
        // The key, when there is one, travels in wParam, as WM_KEYDOWN carries it.
        Edit->Perform(C.Msg, C.Key, 0);
        EXPECT_EQ(Edit->Text(), C.Result);
    }
    EXPECT_EQ(Errors, 0);
}

TEST_F(XcCustomMaskEdit, CutAndPasteTakeNothingPastTheNumber)
{
    Edit->SetMaskType(0);
    Edit->SetSuffix(" px");
    // The clipboard holds "34" for every case. Traced: cutting the whole of "12 px" is refused,
    // cutting "12" leaves " px", and cutting "2 " (2+2) is refused; a paste at caret 4, inside the
    // suffix, or over the whole text is refused, while at caret 3 it gives "1234 px".
    const struct {
        uint32_t Msg;
        int Caret;
        int SelLength;
        const char* Result;
    } Cases[]{{WM_CUT, 1, 5, "12 px"},   {WM_CUT, 1, 2, " px"},       {WM_CUT, 2, 2, "12 px"},
              {WM_PASTE, 4, 0, "12 px"}, {WM_PASTE, 3, 0, "1234 px"}, {WM_PASTE, 1, 5, "12 px"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Msg) + " " + std::to_string(C.Caret) + "+" + std::to_string(C.SelLength));
        Put("12 px", C.Caret);
        Edit->SetSelStart(C.Caret);
        Edit->SetSelLength(C.SelLength);
        ASSERT_TRUE(OpenClipboard(Edit->Handle()));
        EmptyClipboard();
        // Three bytes hold "34" and its terminator; once SetClipboardData takes the handle the
        // clipboard owns it, so the test does not free it.
        HGLOBAL Data = GlobalAlloc(GMEM_MOVEABLE, 3);
        std::memcpy(GlobalLock(Data), "34", 3);
        GlobalUnlock(Data);
        SetClipboardData(CF_TEXT, Data);
        CloseClipboard();
        Edit->Perform(C.Msg, 0, 0);
        EXPECT_EQ(Edit->Text(), C.Result);
    }
    Put("12 px", 1, 5);
    Edit->SetSelStart(1);
    Edit->SetSelLength(5);
    // CutToClipboard over the whole text is refused just as WM_CUT is.
    Edit->CutToClipboard();
    EXPECT_EQ(Edit->Text(), "12 px");
}

TEST_F(XcCustomMaskEdit, TypingOverTheNumberStopsAtTheSuffix)
{
    Edit->SetMaskType(0);
    Edit->SetSuffix(" px");
    // Insert mode is turned off in the state shared by every edit of the application, so typed
    // digits overwrite.
    xc::LibraryApplication->SetSharedEditState(xc::LibraryApplication->SharedEditState() & ~esInsert);
    const struct {
        int Caret;
        const char* Result;
    } Cases[]{{3, "125 px"}, {2, "15 px"}, {1, "52 px"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Caret);
        Put("12 px", C.Caret);
        Type("5");
        EXPECT_EQ(Edit->Text(), C.Result);
    }
    // Insert mode is put back, since the shared state outlives this test; a failed EXPECT above
    // does not stop the test, so this line still runs.
    xc::LibraryApplication->SetSharedEditState(xc::LibraryApplication->SharedEditState() | esInsert);
}

// A selection that reaches into the suffix is replaced by nothing, whichever path
// replaces it, as a paste over it is refused; within the number it is replaced. Cleared,
// the number goes and the suffix stays, as Delete over the whole text leaves it.
TEST_F(XcCustomMaskEdit, NoPathReplacesASelectionThatReachesIntoTheSuffix)
{
    Edit->SetMaskType(0);
    Edit->SetSuffix(" px");
    // Each path is wrapped in a std::function, so the table can name one path per case.
    const std::function<void()> Message = [this] {
        Edit->Perform(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("34"));
    };
    const std::function<void()> Method = [this] { Edit->ReplaceSelection("34"); };
    const std::function<void()> Typed = [this] { Type("7"); };
    const std::function<void()> Cleared = [this] { Edit->Clear(); };
    const struct {
        const char* Path;
        int SelStart;
        int SelLength;
        // A reference to one of the four std::function objects above, which outlive the table.
        const std::function<void()>& Replace;
        const char* Result;
    } Cases[]{{"message", 3, 2, Message, "12 px"},   {"message", 2, 2, Message, "12 px"},
              {"message", 1, 5, Message, "12 px"},   {"message", 1, 2, Message, "34 px"},
              {"message", 3, 0, Message, "1234 px"}, {"method", 2, 3, Method, "12 px"},
              {"method", 2, 1, Method, "134 px"},    {"typed", 1, 5, Typed, "12 px"},
              {"typed", 2, 2, Typed, "12 px"},       {"typed", 1, 2, Typed, "7 px"},
              {"cleared", 3, 0, Cleared, " px"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Path) + " " + std::to_string(C.SelStart) + "+" + std::to_string(C.SelLength));
        Put("12 px", C.SelStart);
        Edit->SetSelStart(C.SelStart);
        Edit->SetSelLength(C.SelLength);
        C.Replace();
        EXPECT_EQ(Edit->Text(), C.Result);
        // The suffix stays whole in every case: the text without it plus " px" is the shown text.
        EXPECT_EQ(Edit->TextWithoutSuffix() + " px", C.Result);
        // A refused replace leaves the selection, and nothing to undo.
        if (C.Result == std::string("12 px")) {
            EXPECT_EQ(Edit->SelLength(), C.SelLength);
            EXPECT_FALSE(Edit->Edit().CanUndo());
        }
    }
    // Shift+Home from the end selects the whole text with the caret in front of it.
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Edit->SetFocus();
    Put("12 px", 6);
    // Caret 6 is the end of "12 px", so Shift+Home selects all five characters.
    PressKey(VK_HOME, {VK_SHIFT});
    ASSERT_EQ(Edit->SelLength(), 5);
    // The 7 typed over a selection that includes the suffix is refused, as in the typed cases
    // above.
    TypeText("7");
    EXPECT_EQ(Edit->Text(), "12 px");
    EXPECT_EQ(Errors, 0);
}

TEST_F(XcCustomMaskEdit, ADropTheEditRefusesLeavesTheText)
{
    // The selection From..From+Length-1 is dragged from a point inside it to To.
    const struct {
        const char* Suffix;
        const char* Text;
        int From;
        int Length;
        int To;
        const char* Result;
    } Cases[]{{"", "-12", 2, 2, 1, "-12"},
              {" px", "12 px", 1, 2, 5, "12 px"},
              {" px", "12 px", 2, 3, 1, "12 px"},
              {"", "-123", 3, 2, 2, "-231"}};
    Edit->SetMaskType(0);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text + std::string(" to ") + std::to_string(C.To));
        Edit->SetSuffix(C.Suffix);
        Put(C.Text, C.From);
        Edit->SetSelStart(C.From);
        Edit->SetSelLength(C.Length);
        // Pressing inside the selection and moving starts a text drag; the drop point is then set
        // and the mouse released.
        Edit->Edit().MouseSelectTo(C.From + 1);
        ASSERT_TRUE(Edit->Edit().DraggingText());
        Edit->Edit().MouseSelectTo(C.To);
        Edit->Edit().MouseReleased();
        // The drag ends with the release whether the drop was taken or refused.
        EXPECT_FALSE(Edit->Edit().DraggingText());
        EXPECT_EQ(Edit->Text(), C.Result);
    }
}

TEST_F(XcCustomMaskEdit, AnIntegerEditShowsTheNearestValueItCanRead)
{
    Edit->SetMaskType(0);
    const struct {
        int Radix;
        double Value;
        const char* Text;
        int32_t Read;
    } Cases[]{{10, 3e9, "2147483647", 2147483647},        {10, -3e9, "-2147483648", -2147483647 - 1},
              {10, 1e300, "2147483647", 2147483647},      {10, -1e300, "-2147483648", -2147483647 - 1},
              {16, 4294967296.0, "7FFFFFFF", 2147483647}, {10, -7.9, "-7", -7}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Edit->SetRadix(C.Radix);
        Edit->SetFloatValue(C.Value);
        EXPECT_EQ(Edit->Text(), C.Text);
        EXPECT_EQ(Edit->GetIntegerValue(), C.Read);
    }
    EXPECT_EQ(Errors, 0);
}

TEST_F(XcCustomMaskEdit, AValueThatIsNoNumberLeavesTheText)
{
    // NaN and both infinities are tried on every kind from 0 through 7.
    const double NoNumbers[]{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (uint8_t Kind = 0; Kind <= 7; ++Kind) {
        Edit->SetMaskType(Kind);
        // A value of 1 is shown first, so there is a known text for the three non-numbers to leave
        // alone.
        Edit->SetFloatValue(1);
        const std::string Shown = Edit->Text();
        for (const double Value : NoNumbers) {
            SCOPED_TRACE(std::to_string(Kind) + " " + std::to_string(Value));
            EXPECT_NO_THROW(Edit->SetFloatValue(Value));
            EXPECT_EQ(Edit->Text(), Shown);
        }
        Edit->SetMaskType(9);
    }
}

TEST_F(XcCustomMaskEdit, FloatKindsKeepTheExponentOfNumbersBeyond64Bits)
{
    const struct {
        uint8_t Kind;
        double Value;
        const char* Text;
    } Cases[]{{2, 1e20, "1E20"}, {3, 1e20, "1E20"}, {3, -1e300, "-1E300"}, {4, 1e20, "1E20"}, {4, -1e300, "-1E300"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Kind) + " " + C.Text);
        Edit->SetMaskType(C.Kind);
        Edit->SetFloatValue(C.Value);
        EXPECT_EQ(Edit->Text(), C.Text);
        EXPECT_EQ(Edit->GetFloatValue(), C.Value);
        Edit->SetMaskType(9);
    }
    EXPECT_EQ(Errors, 0);
}

TEST_F(XcCustomMaskEdit, LeavingOutOfRangeFiresOnRangeErrorAndClamps)
{
    Edit->SetMaskType(0);
    // The range these two calls leave lets 7 through but not 600 or 0, and its upper bound is the
    // 512 that the last check below holds to.
    Edit->SetRangeCheck(true);
    Edit->SetMinMaxValue(2, 512);
    Edit->SetMinMaxValue(1, 1);
    std::vector<double> Heard;
    // The handler only records the value it is handed and leaves it unchanged, so the edit goes on
    // to hold the value at the bound.
    Edit->OnRangeError = [&](TObject*, double& Value, double, double) { Heard.push_back(Value); };
    for (const char* Text : {"600", "0", "7"}) {
        Edit->SetText(Text);
        // The check runs once per text; 7 is inside the range, stays as typed and is not heard.
        Edit->CheckValueRange();
    }
    EXPECT_EQ(Edit->Text(), "7");
    EXPECT_EQ(Heard, (std::vector<double>{600, 0}));
    Edit->SetMaskType(1);
    // The radix is set after the text, so the check reads "FFFFFFFFF" in radix 16; the value is
    // far above the range and is held at 512, shown in radix 16 as "200".
    Edit->SetText("FFFFFFFFF");
    Edit->SetRadix(16);
    Edit->CheckValueRange();
    EXPECT_EQ(Edit->Text(), "200");
}

// Leaving the edit with a value out of its range, or with a date or time that does not read,
// runs the caller's OnRangeError or OnValidationError: one that frees the edit, or its form
// with it, is called once, and the edit is touched no more (no value held at a bound, no
// focus taken back).
TEST_F(XcCustomMaskEdit, AnEditFreedByItsErrorEventAsTheFocusLeavesIsNotUsedAfterwards)
{
    // Each case is run freeing the edit alone and freeing it with its form, and under both
    // freed-memory modes.
    const struct {
        const char* Name;
        bool RangeError;
        uint8_t Kind;
        const char* Text;
    } Cases[]{
        {"OnRangeError above the range", true, 0, "600"},
        {"OnRangeError below the range", true, 0, "0"},
        {"OnValidationError of a date", false, 6, "99/99/x"},
        {"OnValidationError of a time", false, 7, "xx"},
    };
    // With the contents kept the freed edit's kind still reads as a number, so that the value
    // held at a bound would be written into it.
    for (const auto& C : Cases)
        for (const bool WithForm : {false, true})
            for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
                SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : "")
                                                << (Mode == fmKeepContents ? ", contents kept" : ""));
                TForm* Owner = MakeForm(300, 100);
                auto* Doomed = ::Place<TXcCustomMaskEdit>(Owner, 10, 10, 160, 21, "Doomed");
                // The custom date format makes "99/99/x" a text that does not read as a date.
                Doomed->DateSettings()->SetFormat(dfCustom);
                Doomed->DateSettings()->SetFormatStr("dd/MM/yyyy");
                Doomed->SetMaskType(C.Kind);
                Doomed->SetRangeCheck(true);
                Doomed->SetMinMaxValue(1, 512);
                Doomed->SetText(C.Text);
                Owner->Show();
                // The edit is focused first, so that moving the focus to Other below makes it
                // leave and run its checks.
                Doomed->SetFocus();
                Pump();
                int Calls = 0;
                // The handler counts its calls and frees Doomed, or the form with it when WithForm
                // is set; the test then expects Doomed to be null.
                const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
                {
                    // The watch covers only the step in which the edit may be freed, and the
                    // handler is assigned inside it.
                    TFreedMemoryWatch Watch(Mode);
                    if (C.RangeError)
                        Doomed->OnRangeError = Handler;
                    else
                        Doomed->OnValidationError = Handler;
                    // Other belongs to the fixture's form, so the focus leaves Doomed's form.
                    Other->SetFocus();
                    Pump();
                }
                EXPECT_EQ(Calls, 1);
                EXPECT_EQ(Doomed, nullptr);
                FreeAndNil(Owner);
            }
}

// A text the edit re-formats (a number filled up to its decimals, a date in its edit format,
// a date stepped, a template that does not fit put back) announces the re-formatted text at
// once: an OnChange that frees the edit, or its form with it, is called once, and the edit is
// touched no more.
TEST_F(XcCustomMaskEdit, AnEditFreedByTheChangeOfItsReformattedTextIsNotUsedAfterwards)
{
    // Each Change lambda makes the edit re-format a text it already holds.
    const struct {
        const char* Name;
        uint8_t Kind;
        std::function<void(TXcCustomMaskEdit*)> Change;
    } Cases[]{
        {"a digit typed past a fixed number's decimals", 3,
         [](TXcCustomMaskEdit* E) {
             // Caret 5 is after "1.50", so the 7 goes past the second decimal.
             E->SetCursorPos(5);
             E->Perform(WM_CHAR, '7', 0);
         }},
        {"a new date", 6, [](TXcCustomMaskEdit* E) { E->SetText("1/2/2015"); }},
        {"a date stepped", 6, [](TXcCustomMaskEdit* E) { E->Perform(WM_KEYDOWN, VK_UP, 0); }},
        {"a template that does not fit", 8, [](TXcCustomMaskEdit* E) { E->SetText("ab"); }},
    };
    for (const auto& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            TForm* Owner = MakeForm(300, 100);
            auto* Doomed = ::Place<TXcCustomMaskEdit>(Owner, 10, 10, 160, 21, "Doomed");
            Doomed->DateSettings()->SetFormat(dfCustom);
            Doomed->DateSettings()->SetFormatStr("dd/MM/yyyy");
            // The two-position template is set for every case but used only by the kind 8 case,
            // into which "ab" does not fit.
            Doomed->SetMaskTemplate("00");
            Doomed->SetMaskType(C.Kind);
            // With two decimals, the "1.5" of the kind 3 case is filled up to "1.50".
            Doomed->SetDecimals(2);
            // The starting texts are written before OnChange is assigned, so their own changes are
            // not counted.
            if (C.Kind == 3)
                Doomed->SetText("1.5");
            if (C.Kind == 6)
                Doomed->SetText("10/02/2015");
            Doomed->SetCursorPos(1);
            Owner->Show();
            Pump();
            int Calls = 0;
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                // The default watch mode, unlike the modes named in the test above.
                TFreedMemoryWatch Watch;
                Doomed->OnChange = Handler;
                C.Change(Doomed);
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}

// A text that does not read as a date or a time when the edit is made one runs the caller's
// OnValidationError: one that frees the edit, or its form with it, is called once, and the
// edit is touched no more (no date or time of now written in).
TEST_F(XcCustomMaskEdit, AnEditFreedByItsErrorEventAsItsKindChangesIsNotUsedAfterwards)
{
    const struct {
        const char* Name;
        uint8_t Kind;
    } Cases[]{{"made a date", 6}, {"made a time", 7}};
    for (const auto& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            TForm* Owner = MakeForm(300, 100);
            auto* Doomed = ::Place<TXcCustomMaskEdit>(Owner, 10, 10, 160, 21, "Doomed");
            // Kind 9 takes "xx" as it is; only the switch to kind 6 or 7 below has to read it.
            Doomed->SetMaskType(9);
            Doomed->SetText("xx");
            Owner->Show();
            Pump();
            int Calls = 0;
            {
                TFreedMemoryWatch Watch;
                // The handler is assigned inside the watch, just before the switch that makes the
                // edit read its text.
                Doomed->OnValidationError = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
                Doomed->SetMaskType(C.Kind);
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}

// A wheel notch runs the caller's OnMouseWheel and OnMouseWheelUp before a date steps: one that
// frees the edit, or its form with it, is called once, and the edit is touched no more (no
// date stepped). The freed memory keeps its contents: poisoned, the freed edit would no longer
// read as a date edit and would step nothing.
TEST_F(XcCustomMaskEdit, AnEditFreedByItsWheelEventIsNotUsedAfterwards)
{
    const struct {
        const char* Name;
        bool Up;
    } Cases[]{{"OnMouseWheel", false}, {"OnMouseWheelUp", true}};
    for (const auto& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << C.Name << (WithForm ? ", with its form" : ""));
            TForm* Owner = MakeForm(300, 100);
            auto* Doomed = ::Place<TXcCustomMaskEdit>(Owner, 10, 10, 160, 21, "Doomed");
            Doomed->DateSettings()->SetFormat(dfCustom);
            Doomed->DateSettings()->SetFormatStr("dd/MM/yyyy");
            Doomed->SetMaskType(6);
            Doomed->SetText("10/02/2015");
            Owner->Show();
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            Doomed->SetFocus();
            Pump();
            // The caret is put into the day field after focusing, so the wheel has a field to
            // step.
            Doomed->SetCursorPos(1);
            int Calls = 0;
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                TFreedMemoryWatch Watch(fmKeepContents);
                if (C.Up)
                    Doomed->OnMouseWheelUp = Handler;
                else
                    Doomed->OnMouseWheel = Handler;
                // One notch at a point inside the edit.
                WheelAt(Doomed->Handle(), {5, 5}, 1);
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}

TEST_F(XcCustomMaskEdit, AllTwentyAmountPatternsRoundTripThroughTheEdit)
{
    // Patterns 0 to 15 set the negative currency format and are tried with a negative amount;
    // patterns 16 to 19 set the positive format 0 to 3 and are tried with a positive one.
    for (int Pattern = 0; Pattern < 20; ++Pattern) {
        SCOPED_TRACE(Pattern);
        const bool Negative = Pattern < 16;
        if (Negative)
            FormatSettings().NegCurrFormat = static_cast<uint8_t>(Pattern);
        else
            FormatSettings().CurrencyFormat = static_cast<uint8_t>(Pattern - 16);
        // The currency settings are reloaded, so the edit takes up the pattern just written.
        Edit->CurrencySettings()->LoadSystemDefaults();
        Edit->SetMaskType(5);
        const double Value = Negative ? -9876.54 : 9876.54;
        Edit->SetFloatValue(Value);
        // FormatAmount takes the amount scaled by 10000: 9876.54 * 10000 = 98765400.
        EXPECT_EQ(Edit->Text(), Edit->CurrencySettings()->FormatAmount(Negative ? -98765400 : 98765400));
        EXPECT_DOUBLE_EQ(Edit->GetCurrencyValue(), Value);
        Edit->SetMaskType(9);
    }
}

TEST_F(XcCustomMaskEdit, NumbersFollowAPinnedDecimalComma)
{
    // The separators are changed after the fixture's edits exist; Comma is made afterwards.
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = '.';
    FormatSettings().CurrencyThousandSeparator = '.';
    TXcCustomMaskEdit* Comma = ::Place<TXcCustomMaskEdit>(Form, 10, 70, 160, 21);
    const struct {
        uint8_t Kind;
        double Value;
        const char* Text;
    } Cases[]{{2, 2.5, "2,5"}, {3, 2.5, "2,5"}, {4, 1234.5, "1.234,5"}, {5, -1234.5, "-$1.234,50"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Comma->SetMaskType(C.Kind);
        Comma->SetFloatValue(C.Value);
        EXPECT_EQ(Comma->Text(), C.Text);
        Comma->SetMaskType(9);
    }
    Comma->SetMaskType(2);
    Comma->SetText("1");
    Comma->SetCursorPos(2);
    // The comma typed after "1" is taken as the decimal separator, so the value reads as 1.5.
    Comma->Perform(WM_CHAR, ',', 0);
    Comma->Perform(WM_CHAR, '5', 0);
    EXPECT_DOUBLE_EQ(Comma->GetFloatValue(), 1.5);
}

TEST_F(XcCustomMaskEdit, TheAmountsDecimalKeyMovesTheSeparatorInOneEdit)
{
    Edit->SetMaskType(5);
    Edit->SetFloatValue(12.34);
    ASSERT_EQ(Edit->Text(), "$12.34");
    const int Records = Edit->Edit().UndoCount();
    // Caret 3 in "$12.34" stands between the 1 and the 2.
    Edit->SetCursorPos(3);
    // The separator moves to the caret and the amount keeps two decimals: "$1.234" becomes
    // "$1.23".
    Type(".");
    EXPECT_EQ(Edit->Text(), "$1.23");
    // Moving the separator is recorded as a single undo step.
    EXPECT_EQ(Edit->Edit().UndoCount(), Records + 1);
}

TEST_F(XcCustomMaskEdit, UndoKeepsTheRestoredSelectionInsideAShortenedText)
{
    // 129.0 holds 5 characters, so undoing the 9 cannot put 3.4 back within MaxLength:
    // the text comes back as 12.0, shorter than the selection the edit restores.
    Edit->SetMaskType(3);
    Edit->SetDecimals(1);
    Edit->SetMaxLength(5);
    // Selection 3+3 covers "3.4" in "123.4"; the 9 replaces it and the text is refilled to one
    // decimal.
    Put("123.4", 3, 3);
    Type("9");
    ASSERT_EQ(Edit->Text(), "129.0");
    Edit->Undo();
    ASSERT_EQ(Edit->Text(), "12.0");
    // The restored selection keeps its start at 3 but is shortened to the two characters left,
    // ".0" in "12.0".
    EXPECT_EQ(Edit->SelStart(), 3);
    EXPECT_EQ(Edit->SelLength(), 2);
    EXPECT_EQ(Edit->Edit().GetSelText(), ".0");
}

TEST_F(XcCustomMaskEdit, TheStoredDateTimeGoesBothWaysPerKind)
{
    Edit->DateSettings()->SetFormat(dfCustom);
    Edit->DateSettings()->SetFormatStr("yyyy/M/d");
    const struct {
        uint8_t Kind;
        double Value;
        const char* Text;
    } Cases[]{{2, 2.5, "2.5"}, {3, 1.5, "1.5"}, {5, -12.5, "-$12.50"}, {6, 45419, "2024/5/7"}, {0, 0, "0"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Edit->SetMaskType(C.Kind);
        Edit->RestoreDateTime(C.Value);
        // The text of kind 3 is not checked; only its stored value is.
        if (C.Kind != 3) {
            EXPECT_EQ(Edit->Text(), C.Text);
        }
        EXPECT_DOUBLE_EQ(Edit->StoredDateTime(), C.Value);
        Edit->SetMaskType(9);
    }
    Edit->SetMaskType(2);
    // A text that does not read as a number stores 0.
    Edit->SetText("x");
    EXPECT_EQ(Edit->StoredDateTime(), 0);
}

TEST_F(XcCustomMaskEdit, ATemplateIsTypedPositionByPosition)
{
    // The template gives five positions shown as "__:__" with a literal colon in the middle.
    Edit->SetMaskTemplate("00\\:!0!0");
    // Switching away and back makes the edit lay out the new template.
    Edit->SetMaskType(9);
    Edit->SetMaskType(8);
    EXPECT_EQ(Edit->Text(), "__:__");
    // The colon's position has class 0.
    EXPECT_EQ(Edit->PositionClass(3), 0);
    Edit->SetCursorPos(1);
    // The x does not fit the first position and is dropped.
    Type("x");
    EXPECT_EQ(Edit->Text(), "__:__");
    Type("1");
    EXPECT_EQ(Edit->Text(), "1_:__");
    // After the 1 the caret moves on to position 2, and after the 2 to 3, the colon.
    EXPECT_EQ(Edit->CursorPos(), 2);
    Type("2");
    EXPECT_EQ(Edit->CursorPos(), 3);
    // The 5 typed at the colon is refused, while the colon typed there steps the caret past it to
    // 4.
    Type("5");
    EXPECT_EQ(Edit->Text(), "12:__");
    Type(":");
    EXPECT_EQ(Edit->Text(), "12:__");
    EXPECT_EQ(Edit->CursorPos(), 4);
    // Template typing left insert mode in the shared state on.
    EXPECT_TRUE(xc::LibraryApplication->SharedEditState() & esInsert);
    Edit->SetCursorPos(3);
    // Backspace at position 3 blanks the 2 before the colon, not the colon, and moves the caret to
    // 2.
    Edit->Perform(WM_KEYDOWN, VK_BACK, 0);
    EXPECT_EQ(Edit->Text(), "1_:__");
    EXPECT_EQ(Edit->CursorPos(), 2);
}

TEST_F(XcCustomMaskEdit, TemplateClassesAndFits)
{
    // This template has three positions and a trailing literal minus, so its empty text is "___-".
    Edit->SetMaskTemplate("0x!a\\-");
    EXPECT_EQ(Edit->TemplateText(), "___-");
    // Position 2 has class 4, and position 5, past the end, has class -1.
    EXPECT_EQ(Edit->PositionClass(2), 4);
    EXPECT_EQ(Edit->PositionClass(5), -1);
    EXPECT_EQ(Edit->LiteralAt(4), '-');
    // A literal is read as the character at the position and as a space past the end.
    EXPECT_EQ(Edit->LiteralAt(9), ' ');
    EXPECT_TRUE(Edit->TextFits("12b-"));
    // "12B-" fails where "12b-" fits, so the third position takes b but not B; a fifth character
    // never fits.
    EXPECT_FALSE(Edit->TextFits("12B-"));
    EXPECT_FALSE(Edit->TextFits("12b-x"));
    // A blank at position 3 is reported as the first error, while blanks at positions 1 and 2 give
    // 0.
    EXPECT_EQ(Edit->MaskFirstError("12_-"), 3);
    EXPECT_EQ(Edit->MaskFirstError("__b-"), 0);
    // A template ending in a lone "!" yields two positions, and the digit 1 does not fit at
    // position 1 of it.
    Edit->SetMaskTemplate("x0!");
    EXPECT_EQ(Edit->TemplateText(), "__");
    EXPECT_FALSE(Edit->CharFits(1, '1'));
}

TEST_F(XcCustomMaskEdit, APasteThatBreaksTheTemplateInsertsNothingAndLeavesNoRecord)
{
    Edit->SetMaskTemplate("00\\:!0!0");
    Edit->SetMaskType(9);
    Edit->SetMaskType(8);
    Edit->SetCursorPos(1);
    Edit->SetSelLength(2);
    const int Records = Edit->Edit().UndoCount();
    // "1x" does not fit the two selected positions, so nothing is inserted and no undo record is
    // added.
    Edit->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("1x"));
    EXPECT_EQ(Edit->Text(), "__:__");
    EXPECT_EQ(Edit->Edit().UndoCount(), Records);
    Edit->SetCursorPos(5);
    // Caret 5 is the last position, where "12" has no room, so nothing changes.
    Edit->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("12"));
    EXPECT_EQ(Edit->Text(), "__:__");
}

TEST_F(XcCustomMaskEdit, CuttingDeletingAndPastingKeepTheTemplatesPositions)
{
    Edit->SetMaskTemplate("00\\:!0!0");
    Edit->SetMaskType(9);
    Edit->SetMaskType(8);
    // The selection 2..4 ("2:3") of "12:34" is cut, cleared or pasted over.
    const struct {
        uint32_t Msg;
        const char* Pasted;
        const char* Result;
    } Cases[]{{WM_CUT, "", "1_:_4"},        {WM_CLEAR, "", "1_:_4"},       {WM_PASTE, "9", "19:_4"},
              {WM_PASTE, "12345", "1_:_4"}, {EM_REPLACESEL, "x", "1_:_4"}, {EM_REPLACESEL, "5:6", "15:64"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Msg) + " " + C.Pasted);
        Edit->SetText("12:34");
        Edit->SetSelStart(2);
        Edit->SetSelLength(3);
        ASSERT_TRUE(OpenClipboard(Edit->Handle()));
        EmptyClipboard();
        // The clipboard buffer is sized from the pasted text plus its terminator, so the empty
        // cases hold just the terminator.
        HGLOBAL Data = GlobalAlloc(GMEM_MOVEABLE, std::strlen(C.Pasted) + 1);
        std::memcpy(GlobalLock(Data), C.Pasted, std::strlen(C.Pasted) + 1);
        GlobalUnlock(Data);
        SetClipboardData(CF_TEXT, Data);
        CloseClipboard();
        // wParam 1 and the text pointer in lParam are used only by EM_REPLACESEL; the clipboard
        // messages read the clipboard.
        Edit->Perform(C.Msg, 1, C.Msg == EM_REPLACESEL ? reinterpret_cast<LPARAM>(C.Pasted) : 0);
        EXPECT_EQ(Edit->Text(), C.Result);
    }
}

TEST_F(XcCustomMaskEdit, LeavingWithARequiredBlankKeepsTheFocus)
{
    Edit->SetMaskTemplate("00\\:!0!0");
    Edit->SetMaskType(9);
    Edit->SetMaskType(8);
    // Position 5 is left blank and must be filled; position 1 may stay blank.
    Edit->SetText("_1:2_");
    Edit->SetFocus();
    Pump();
    Other->SetFocus();
    Pump();
    // The focus stays, and the blank at position 5 is selected.
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Edit->SelStart(), 5);
    EXPECT_EQ(Edit->SelLength(), 1);
    // With only the first position blank the focus is let go.
    Edit->SetText("_1:23");
    Other->SetFocus();
    Pump();
    EXPECT_TRUE(Other->Focused());
}

// The user leaves with the pointer or the keyboard: a click on a system edit, button or check
// box of the form (the system moves the focus to it itself), on a library edit, on another
// form's edit, Tab or Shift+Tab. With the required blank left the edit keeps the focus and the
// form still names it; no control hears that the focus left or came, and the button or box
// clicked is not pressed. Once the blank is filled the same click or key takes the focus where
// it goes.
TEST_F(XcCustomMaskEdit, LeavingWithARequiredBlankByThePointerOrTheKeyboardKeepsTheFocus)
{
    enum TWay { ClickPlainEdit, ClickButton, ClickCheckBox, ClickLibraryEdit, ClickOtherForm, Tab, ShiftTab };
    const struct {
        const char* Name;
        TWay Way;
        const char* FocusOnceFilled;
        // Name of the control expected to hold the focus once the blanks are filled, and the
        // clicks expected by then: 1 for the button and the check box, 0 for the others.
        int ClicksOnceFilled;
    } Cases[]{
        {"a click on a system edit", ClickPlainEdit, "Plain", 0},
        {"a click on a button", ClickButton, "Button", 1},
        {"a click on a check box", ClickCheckBox, "Box", 1},
        {"a click on a library edit", ClickLibraryEdit, "Library", 0},
        {"a click on another form", ClickOtherForm, "Far", 0},
        {"Tab", Tab, "Plain", 0},
        {"Shift+Tab", ShiftTab, "Library", 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Owner = MakeForm(300, 160);
        auto* Blank = ::Place<TXcCustomMaskEdit>(Owner, 10, 10, 160, 21, "Blank");
        auto* Plain = ::Place<TEdit>(Owner, 10, 40, 160, 21, "Plain");
        auto* Button = ::Place<TButton>(Owner, 10, 70, 100, 25, "Button");
        auto* Box = ::Place<TCheckBox>(Owner, 120, 70, 100, 25, "Box");
        auto* Library = ::Place<TXcCustomMaskEdit>(Owner, 10, 100, 160, 21, "Library");
        // The second form stands apart from the first, so the click on Far lands on another form.
        TForm* Second = MakeForm(200, 60, 400, 40);
        auto* Far = ::Place<TEdit>(Second, 10, 10, 160, 21, "Far");
        std::string Heard;
        int Clicks = 0;
        Button->OnClick = [&Clicks](TObject*) { ++Clicks; };
        Box->OnClick = [&Clicks](TObject*) { ++Clicks; };
        // Every control reports its own enter and exit, so any focus movement while the blank is
        // open shows up in Heard.
        for (TWinControl* Control : std::initializer_list<TWinControl*>{Blank, Plain, Button, Box, Library, Far}) {
            // The name is captured by value when the handlers are made.
            auto Tell = [&Heard, Name = Control->Name()](const char* What) {
                return [&Heard, Name, What](TObject*) { Heard += Name + What; };
            };
            Control->OnEnter = Tell(".enter ");
            Control->OnExit = Tell(".exit ");
        }
        // Both positions of this template must be filled.
        Blank->SetMaskTemplate("!0!0");
        Blank->SetMaskType(9);
        Blank->SetMaskType(8);
        Second->Show();
        Owner->Show();
        ASSERT_TRUE(BringToFront(Owner->Handle()));
        Blank->SetFocus();
        Pump();
        // Events from focusing Blank during setup are not counted.
        Heard.clear();
        // The second click lands away from the first, so that the two make no double click.
        auto Leave = [&](POINT At) {
            switch (C.Way) {
            case ClickPlainEdit: ClickAt(Plain->Handle(), At); break;
            case ClickButton: ClickAt(Button->Handle(), At); break;
            case ClickCheckBox: ClickAt(Box->Handle(), At); break;
            case ClickLibraryEdit: ClickAt(Library->Handle(), At); break;
            case ClickOtherForm: ClickAt(Far->Handle(), At); break;
            case Tab: PressKey(VK_TAB); break;
            case ShiftTab: PressKey(VK_TAB, {VK_SHIFT}); break;
            }
            Pump();
        };
        Leave({5, 5});
        EXPECT_EQ(GetFocus(), Blank->Handle());
        EXPECT_EQ(Owner->ActiveControl(), Blank);
        EXPECT_EQ(Heard, "");
        EXPECT_EQ(Clicks, 0);
        EXPECT_FALSE(Box->Checked());
        // The caret is put on the first blank, position 1, selected.
        EXPECT_EQ(Blank->SelStart(), 1);
        EXPECT_EQ(Blank->SelLength(), 1);
        // With both positions filled, the same way of leaving is let through.
        Blank->SetText("12");
        Leave({60, 8});
        const HWND Focus = GetFocus();
        // FindControl may return null for a focused window that belongs to no library control, so
        // the name is compared as empty.
        const TWinControl* Focused = FindControl(Focus);
        EXPECT_EQ(Focused ? Focused->Name() : "", C.FocusOnceFilled);
        EXPECT_EQ(Clicks, C.ClicksOnceFilled);
        FreeAndNil(Second);
        FreeAndNil(Owner);
    }
}

// Leaving with a required blank takes the focus back to the edit, and the caret to the blank:
// the focus coming back tells the screen and selects the text, and the caret moves. A handler
// of one of these that frees the edit, or its form with it, is called, and the edit is touched
// no more; the focus leaves by the keyboard and by the pointer, as a person moves it.
TEST_F(XcCustomMaskEdit, AnEditFreedAsTheFocusComesBackToARequiredBlankIsNotUsedAfterwards)
{
    enum TFreeing { ScreenHearsTheFocusBack, TextSelectedAsTheFocusComesBack, CaretPutOnTheBlank };
    const struct {
        const char* Name;
        TFreeing Freeing;
    } Cases[]{
        {"the screen hears the focus come back", ScreenHearsTheFocusBack},
        {"the text is selected as the focus comes back", TextSelectedAsTheFocusComesBack},
        {"the caret is put on the blank", CaretPutOnTheBlank},
    };
    for (const auto& C : Cases)
        for (const bool ByPointer : {false, true})
            for (const bool WithForm : {false, true}) {
                SCOPED_TRACE(testing::Message() << C.Name << (ByPointer ? ", a click on the next edit" : ", Tab")
                                                << (WithForm ? ", with its form" : ""));
                TForm* Owner = MakeForm(300, 100);
                auto* Doomed = ::Place<TXcCustomMaskEdit>(Owner, 10, 10, 160, 21, "Doomed");
                auto* Next = ::Place<TXcCustomMaskEdit>(Owner, 10, 40, 160, 21, "Next");
                Doomed->SetMaskTemplate("!0!0");
                Doomed->SetMaskType(9);
                Doomed->SetMaskType(8);
                // AutoSelect is turned on only for the case whose handler should run as the text
                // is selected.
                Doomed->SetAutoSelect(C.Freeing == TextSelectedAsTheFocusComesBack);
                Owner->Show();
                ASSERT_TRUE(BringToFront(Owner->Handle()));
                Doomed->SetFocus();
                Pump();
                int Calls = 0;
                // Both variables are captured by reference, so the freeing call can null the
                // test's own Doomed and Owner.
                auto Free = [&Doomed, &Owner, WithForm] {
                    if (WithForm)
                        FreeingHandler(Doomed, Owner)();
                    else
                        FreeingHandler(Doomed)();
                };
                // Takes nothing of its own after the free: the edit holds it. The screen
                // outlives the edit and may tell of later focus changes: only its first call frees.
                auto Handler = [Counted = &Calls, Freeing = &Free, Edit = &Doomed](auto&&...) {
                    // Once the edit is freed and Doomed is null, any later call, such as the
                    // screen reporting a later focus change, does nothing.
                    if (!*Edit)
                        return;
                    ++*Counted;
                    (*Freeing)();
                };
                {
                    TFreedMemoryWatch Watch;
                    if (C.Freeing == ScreenHearsTheFocusBack)
                        Screen->OnActiveControlChange = Handler;
                    else
                        Doomed->OnCursorPosChanged = Handler;
                    if (ByPointer)
                        ClickAt(Next->Handle(), {5, 5});
                    else
                        PressKey(VK_TAB);
                    Pump();
                    // The screen's handler is removed inside the watch, before the edit's memory
                    // can be reported.
                    Screen->OnActiveControlChange = nullptr;
                }
                EXPECT_EQ(Calls, 1);
                EXPECT_EQ(Doomed, nullptr);
                FreeAndNil(Owner);
            }
}

namespace {

// Date entry in a fixed custom format; the text starts at 15 January 2024.
class XcDateEntry : public XcCustomMaskEdit {
protected:
    // Sets the given custom format, switches to kind 6, writes the date and puts the caret at 1,
    // in the day field for every format used here but the weekday one.
    void Start(const char* Format, int Year, int Month, int Day)
    {
        Edit->DateSettings()->SetFormat(dfCustom);
        Edit->DateSettings()->SetFormatStr(Format);
        Edit->SetMaskType(6);
        Edit->SetFloatValue(EncodeDate(Year, Month, Day));
        Edit->SetCursorPos(1);
    }
    // Keys go straight in as WM_KEYDOWN through Perform; no character message follows.
    void Key(uint16_t Code) { Edit->Perform(WM_KEYDOWN, Code, 0); }
    // The date is read through GetDateValue and printed without padding, as year-month-day.
    std::string Date()
    {
        uint16_t Y, M, D;
        DecodeDate(Edit->GetDateValue(), Y, M, D);
        return std::to_string(Y) + "-" + std::to_string(M) + "-" + std::to_string(D);
    }
};

}  // namespace

TEST_F(XcDateEntry, DayDigitsFollowWhatADayCanBe)
{
    const struct {
        const char* Keys;
        const char* Date;
    } Cases[]{{"12", "2024-1-12"}, {"45", "2024-1-5"}, {"31", "2024-1-31"}, {"35", "2024-1-5"}, {"1", "2024-1-1"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Keys);
        Start("dd/MM/yyyy", 2024, 1, 15);
        // Right then Left selects the whole day field, two characters.
        Key(VK_RIGHT);
        Key(VK_LEFT);
        EXPECT_EQ(Edit->SelLength(), 2);
        Type(C.Keys);
        EXPECT_EQ(Date(), C.Date);
    }
}

TEST_F(XcDateEntry, MonthNameDigitsPickTheName)
{
    Start("dd MMM yyyy", 2024, 1, 15);
    // One Right moves into the month name.
    Key(VK_RIGHT);
    // Traced: "12" picks December, a 3 after it March, a second 3 leaves March, and "15" ends at
    // January.
    Type("12");
    EXPECT_EQ(Edit->Text(), "15 Dec 2024");
    Type("3");
    EXPECT_EQ(Edit->Text(), "15 Mar 2024");
    Type("3");
    EXPECT_EQ(Edit->Text(), "15 Mar 2024");
    Type("15");
    EXPECT_EQ(Edit->Text(), "15 Jan 2024");
}

// A long month name keeps its field's width whatever the name before it was: the next
// digit replaces the whole name, and the date still reads.
TEST_F(XcDateEntry, DigitsTypedIntoALongMonthNameKeepTheDateReadable)
{
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Edit->SetFocus();
    Start("dd MMMM yyyy", 2024, 1, 15);
    // The long month name is padded to a fixed width, so "January" is followed by spaces before
    // the year.
    ASSERT_EQ(Edit->Text(), "15 January   2024");
    // Real keystrokes from here on, as the edit holds the focus.
    PressKey(VK_RIGHT);
    const struct {
        char Typed;
        const char* Text;
        const char* Date;
    } Steps[]{{'1', "15 January   2024", "2024-1-15"}, {'2', "15 December  2024", "2024-12-15"},
              {'3', "15 March     2024", "2024-3-15"}, {'5', "15 May       2024", "2024-5-15"},
              {'9', "15 September 2024", "2024-9-15"}, {'1', "15 January   2024", "2024-1-15"}};
    for (const auto& Step : Steps) {
        SCOPED_TRACE(Step.Typed);
        TypeText(std::string(1, Step.Typed));
        EXPECT_EQ(Edit->Text(), Step.Text);
        EXPECT_EQ(Date(), Step.Date);
    }
    // The focus leaves, and the last date still reads without a validation error.
    Other->SetFocus();
    Pump();
    ASSERT_FALSE(Edit->Focused());
    EXPECT_EQ(Date(), "2024-1-15");
    EXPECT_EQ(Errors, 0);
}

// A weekday name follows from the date: neither a digit nor the separator typed into it
// changes the date.
TEST_F(XcDateEntry, TypingIntoAWeekdayNameLeavesTheDate)
{
    ASSERT_TRUE(BringToFront(Form->Handle()));
    Edit->SetFocus();
    Start("dddd dd MMMM yyyy", 2024, 1, 15);
    ASSERT_EQ(Edit->Text(), "Monday    15 January   2024");
    // The caret at 1 selects the weekday name, six characters of "Monday".
    ASSERT_EQ(Edit->SelLength(), 6);
    TypeText("3/");
    EXPECT_EQ(Edit->Text(), "Monday    15 January   2024");
    EXPECT_EQ(Date(), "2024-1-15");
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Date(), "2024-1-15");
    EXPECT_EQ(Errors, 0);
}

TEST_F(XcDateEntry, ADayPastTheMonthsEndBecomesItsLastDay)
{
    Start("dd/MM/yyyy", 2023, 2, 10);
    Key(VK_RIGHT);
    Key(VK_LEFT);
    // 31 typed into the day of February 2023 becomes 28.
    Type("31");
    EXPECT_EQ(Edit->Text(), "28/02/2023");
}

TEST_F(XcDateEntry, ArrowsStepTheFieldUnderTheCaret)
{
    const struct {
        int Month;
        int Day;
        int Rights;
        uint16_t Arrow;
        const char* Date;
        int Errors;
    } Cases[]{{1, 31, 1, VK_UP, "2024-1-31", 1},
              {1, 15, 1, VK_DOWN, "2024-12-15", 0},
              {12, 31, 0, VK_UP, "2025-1-1", 0},
              {2, 29, 2, VK_UP, "2024-2-29", 1},
              {3, 1, 2, VK_DOWN, "2023-3-1", 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Date);
        Start("dd/MM/yyyy", 2024, C.Month, C.Day);
        // The count is reset after Start, so only the step's errors count.
        Errors = 0;
        for (int I = 0; I < C.Rights; ++I)
            Key(VK_RIGHT);
        const std::string Before = Edit->Text();
        Key(C.Arrow);
        EXPECT_EQ(Date(), C.Date);
        EXPECT_EQ(Errors, C.Errors);
        if (C.Errors) {
            EXPECT_EQ(Edit->Text(), Before);
        }
    }
    // Stepping the year up from 9999 raises an error.
    Start("dd/MM/yyyy", 9999, 6, 1);
    Errors = 0;
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_UP);
    EXPECT_EQ(Errors, 1);
}

TEST_F(XcDateEntry, OneRealWheelNotchStepsTheFieldUnderTheCaretOnce)
{
    const struct {
        int Notches;
        bool ReadOnly;
        const char* Date;
    } Cases[]{{1, false, "2025-1-15"}, {-1, false, "2023-1-15"}, {1, true, "2024-1-15"}};
    ASSERT_TRUE(BringToFront(Form->Handle()));
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Notches << (C.ReadOnly ? " read-only" : ""));
        // Read-only is cleared before Start, so the date can be written, and set afterwards.
        Edit->SetReadOnly(false);
        Edit->SetFocus();
        Start("dd/MM/yyyy", 2024, 1, 15);
        Edit->SetReadOnly(C.ReadOnly);
        // Two Rights move into the year field.
        Key(VK_RIGHT);
        Key(VK_RIGHT);
        // One notch up steps the year by 1, one notch down by -1, and a read-only edit steps
        // nothing.
        WheelAt(Edit->Handle(), {5, 5}, C.Notches);
        EXPECT_EQ(Date(), C.Date);
    }
}

TEST_F(XcDateEntry, HomeEndBackspaceAndDeleteLeaveTheFieldWhileOtherKeysTakeTheEditsTable)
{
    const struct {
        uint16_t Key;
        int SelLength;
    } Cases[]{{VK_HOME, 2}, {VK_END, 2}, {VK_BACK, 2}, {VK_DELETE, 2}, {VK_ESCAPE, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Key);
        Start("dd/MM/yyyy", 2024, 1, 15);
        Key(VK_RIGHT);
        ASSERT_EQ(Edit->SelLength(), 2);
        Key(C.Key);
        EXPECT_EQ(Edit->Text(), "15/01/2024");
        // Position 4 is the start of the month field.
        EXPECT_EQ(Edit->CursorPos(), 4);
        EXPECT_EQ(Edit->SelLength(), C.SelLength);
    }
}

TEST_F(XcDateEntry, AYearIsTypedWholeBeforeItIsReformatted)
{
    Start("dd/MM/yyyy", 2024, 1, 15);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    // The year field starts at position 7 and is four characters long.
    EXPECT_EQ(Edit->SelStart(), 7);
    EXPECT_EQ(Edit->SelLength(), 4);
    Type("1");
    // Digits collect unformatted ("1", then "199") until the fourth makes a whole year.
    EXPECT_EQ(Edit->Text(), "15/01/1");
    Type("99");
    EXPECT_EQ(Edit->Text(), "15/01/199");
    Type("8");
    EXPECT_EQ(Edit->Text(), "15/01/1998");
    // With the year whole, the field is selected again.
    EXPECT_EQ(Edit->SelStart(), 7);
    EXPECT_EQ(Edit->SelLength(), 4);
}

TEST_F(XcDateEntry, UndoReplaysNoTypingOverADateShownAnew)
{
    // Keys pressed after the caret was put into the day field; the date shown after them
    // stays through Undo.
    const struct {
        const char* Name;
        int Rights;
        const char* Keys;
        uint16_t Step;
        const char* Shown;
    } Cases[]{{"day typed, then stepped", 0, "12", VK_UP, "13/01/2024"},
              {"year typed whole", 2, "1998", 0, "15/01/1998"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Start("dd/MM/yyyy", 2024, 1, 15);
        Key(VK_RIGHT);
        Key(VK_LEFT);
        for (int I = 0; I < C.Rights; ++I)
            Key(VK_RIGHT);
        Type(C.Keys);
        if (C.Step)
            Key(C.Step);
        ASSERT_EQ(Edit->Text(), C.Shown);
        Edit->Undo();
        EXPECT_EQ(Edit->Text(), C.Shown);
    }
}

TEST_F(XcDateEntry, TheDateSeparatorMovesOnFromDayAndMonthButNotFromTheYear)
{
    Start("dd/MM/yyyy", 2024, 1, 15);
    Key(VK_RIGHT);
    Key(VK_LEFT);
    // Each "/" moves on to the next field: from the day to the month (position 4), then to the
    // year (7), where a further "/" stays.
    Type("/");
    EXPECT_EQ(Edit->SelStart(), 4);
    Type("/");
    EXPECT_EQ(Edit->SelStart(), 7);
    Type("/");
    EXPECT_EQ(Edit->SelStart(), 7);
    EXPECT_EQ(Edit->Text(), "15/01/2024");
}

TEST_F(XcDateEntry, AnEmptiedDateStaysEmpty)
{
    Start("dd/MM/yyyy", 2024, 1, 15);
    Errors = 0;
    // An empty text stays empty and reads as date 0 without an error.
    Edit->SetText("");
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Edit->GetDateValue(), 0);
    // Focus in and out does not fill it with a date.
    Edit->SetFocus();
    Pump();
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Errors, 0);
    // Blanks alone are kept as typed.
    Edit->SetText("   ");
    EXPECT_EQ(Edit->Text(), "   ");
}

TEST_F(XcDateEntry, ADateThatIsNotThereIsNotStepped)
{
    const struct {
        const char* Text;
        int Errors;
    } Cases[]{{"", 0}, {"99/99/x", 1}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        Start("dd/MM/yyyy", 2024, 1, 15);
        Edit->SetText(C.Text);
        Edit->SetCursorPos(1);
        Errors = 0;
        Key(VK_UP);
        EXPECT_EQ(Edit->Text(), C.Text);
        EXPECT_EQ(Errors, C.Errors);
    }
}

TEST_F(XcDateEntry, NoDateOutsideTheYears1To9999IsShown)
{
    Start("dd/MM/yyyy", 9999, 12, 31);
    // None of the three values changes the text, whether written as a float value or restored as
    // the stored date-time.
    for (const double Value : {2958466.0, -693594.0, 1e20}) {
        SCOPED_TRACE(Value);
        Edit->SetFloatValue(Value);
        EXPECT_EQ(Edit->Text(), "31/12/9999");
        Edit->RestoreDateTime(Value);
        EXPECT_EQ(Edit->Text(), "31/12/9999");
    }
    Errors = 0;
    Edit->SetCursorPos(1);
    // Stepping the day of 31/12/9999 up raises one error and leaves the text.
    Key(VK_UP);
    EXPECT_EQ(Edit->Text(), "31/12/9999");
    EXPECT_EQ(Errors, 1);
}

TEST_F(XcDateEntry, AnUnreadableDateOnFocusGoesToValidationError)
{
    Start("dd/MM/yyyy", 2024, 1, 15);
    Edit->SetText("99/99/x");
    Errors = 0;
    // WM_SETFOCUS goes in directly, and reading the unreadable date raises one error without
    // changing the text.
    Edit->Perform(WM_SETFOCUS, 0, 0);
    EXPECT_EQ(Errors, 1);
    EXPECT_EQ(Edit->Text(), "99/99/x");
}

// A digit typed into a date's field writes the field's new text and goes on to place the
// caret in it: an OnChange that frees the edit, or its form with it, is called once, and the
// edit is touched no more, also not by the check of its text as the freed edit lets the focus go.
TEST_F(XcDateEntry, AnEditFreedByTheChangeOfATypedDateIsNotUsedAfterwards)
{
    const struct {
        const char* Name;
        const char* Format;
        int Rights;
        char Typed;
    } Cases[]{
        {"the day", "dd/MM/yyyy", 0, '2'},
        {"the month", "dd/MM/yyyy", 1, '3'},
        {"a month name", "dd MMM yyyy", 1, '3'},
        // A year is re-formatted only once whole: the edit is freed with a text that is no date.
        {"the year", "dd/MM/yyyy", 2, '1'},
    };
    ASSERT_TRUE(BringToFront(Form->Handle()));
    for (const auto& C : Cases)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << "a digit typed into " << C.Name << (WithForm ? ", with its form" : ""));
            TForm* Owner = MakeForm(300, 100);
            auto* Doomed = ::Place<TXcCustomMaskEdit>(Owner, 10, 10, 160, 21, "Doomed");
            Doomed->DateSettings()->SetFormat(dfCustom);
            Doomed->DateSettings()->SetFormatStr(C.Format);
            Doomed->SetMaskType(6);
            // The date is written before the focus, so its change is not counted.
            Doomed->SetFloatValue(EncodeDate(2015, 2, 10));
            Owner->Show();
            ASSERT_TRUE(BringToFront(Owner->Handle()));
            Doomed->SetFocus();
            Pump();
            Doomed->SetCursorPos(1);
            for (int I = 0; I < C.Rights; ++I)
                PressKey(VK_RIGHT);
            int Calls = 0;
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                TFreedMemoryWatch Watch;
                Doomed->OnChange = Handler;
                // The digit goes in as real input, and the pump lets the following focus handling
                // run inside the watch.
                TypeText(std::string(1, C.Typed));
                Pump();
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}
