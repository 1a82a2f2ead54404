// The edit's text model without a window: key and typing scripts, line-end pairs,
// MaxLength, word moves, text drags, the clipboard commands and the undo history.
#include "Components/xc/core/XcEditText.h"

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Answers the model's hooks and writes the ones a user would notice into a log.
class TRecordingHost : public IXcEditTextHost {
public:
    // Set by the fixture or TFreeingHost so that the hooks can reach the model.
    TXcEditText* Model = nullptr;
    // Holds the insert bit and, while a key runs, its modifier bits; 0 means overwrite.
    uint8_t State = esInsert;
    std::string Clipboard;
    bool Copyable = true;
    // Stands for an edit that refuses changes of its own (a spin edit without EditorEnabled).
    bool Changeable = true;
    std::vector<std::string> Log;
    // The clipboard commands the keys asked the edit for.
    std::vector<std::string> Commands;

    // Refuses a change while the model is read-only or Changeable is off.
    bool CanChange(const std::string&) override { return !Model->ReadOnly() && Changeable; }
    // Returns the requested length unchanged, so the host never shortens a replacement.
    int ReplaceableLength(int, int Length, const std::string&) override { return Length; }
    void BeginChange() override {}
    void EndChange() override {}
    void BeforeInsert(int, std::string&) override {}
    void AfterDelete(int, const std::string&) override {}
    // Stands for an OnChange handler or a mask edit that re-formats the text.
    std::function<void()> OnTextChangedAt;

    // Logs the position the model reports, then runs the optional handler, which may shorten the
    // text or throw.
    void TextChangedAt(int At) override
    {
        Log.push_back("at" + std::to_string(At));
        if (OnTextChangedAt)
            OnTextChangedAt();
    }
    void TextChanged() override { Log.push_back("text"); }
    std::function<void()> OnCursorPosChanged;
    void CursorPosChanged() override
    {
        if (OnCursorPosChanged)
            OnCursorPosChanged();
    }
    void RepaintText(int) override {}
    void ModifiedChanged() override { Log.push_back("modified"); }
    bool IsAutoCompleting() override { return false; }
    bool CanCopy() override { return Copyable; }
    void BeginRepaintGroup() override {}
    void EndRepaintGroup() override {}
    uint8_t EditState() override { return State; }
    void SetEditState(uint8_t Value) override { State = Value; }
    std::string ClipboardText() override { return Clipboard; }
    // An empty clipboard counts as holding no text, which is what makes the paste keys do nothing
    // when Clipboard is "".
    bool ClipboardHasText() override { return !Clipboard.empty(); }
    void SetClipboardText(const std::string& Text) override { Clipboard = Text; }
    // Records the command and then has the model run it, so tests can tell the key path apart from
    // the model's own methods.
    void CutCommand() override
    {
        Commands.push_back("cut");
        Model->CutToClipboard();
    }
    void CopyCommand() override
    {
        Commands.push_back("copy");
        Model->CopyToClipboard();
    }
    void PasteCommand() override
    {
        Commands.push_back("paste");
        Model->PasteFromClipboard();
    }
    void FocusNextControl() override { Log.push_back("next"); }
    // Stands for the platform's conversion: marks what went through it.
    void ConvertThroughOem(std::string& S) override
    {
        Log.push_back("oem " + S);
        S = "[" + S + "]";
    }
    void TextDragStarted() override { Log.push_back("drag"); }
    void TextDragEnded() override { Log.push_back("drop"); }
};

// Declared ahead because PlayCases is declared inside the fixture before the struct is defined.
struct TScriptCase;

class XcEditText : public ::testing::Test {
protected:
    // Links the host back to the model: CanChange reads ReadOnly, and the clipboard commands call
    // the model.
    XcEditText() { Host.Model = &Model; }

    // Puts the model into a state without logging or recording it.
    void Start(const std::string& Text, int Cursor, int SelStart = 0, int SelLength = 0)
    {
        // SetText comes before the caret. The selection is only set for a positive length, and the
        // log is cleared so that these setters report nothing to the case.
        Model.SetText(Text);
        Model.SetCursorPos(Cursor);
        if (SelLength > 0) {
            Model.SetSelStart(SelStart);
            Model.SetSelLength(SelLength);
        }
        Host.Log.clear();
    }

    // Plays a script: plain characters are typed; "{Key}" presses a key, with "S+", "C+"
    // and "A+" holding Shift, Ctrl and Alt; "{Press n}", "{Move n}", "{Tick n}" and
    // "{Release}" work the mouse at text position n, "{Cancel}" ends the press without
    // its release.
    void Play(const std::string& Script)
    {
        // Characters outside braces are typed one at a time through TypeChar, and a braced token
        // is handed to PlayToken without its braces.
        for (size_t I = 0; I < Script.size(); ++I) {
            if (Script[I] != '{') {
                Model.TypeChar(Script[I]);
                continue;
            }
            const size_t End = Script.find('}', I);
            PlayToken(Script.substr(I + 1, End - I - 1));
            I = End;
        }
    }

    void PlayToken(std::string Token)
    {
        // Peels prefixes in any order, so "C+S+Right" holds both Ctrl and Shift.
        uint8_t Modifiers = 0;
        for (;;) {
            if (Token.rfind("S+", 0) == 0)
                Modifiers |= esShift;
            else if (Token.rfind("C+", 0) == 0)
                Modifiers |= esCtrl;
            else if (Token.rfind("A+", 0) == 0)
                Modifiers |= esAlt;
            else
                break;
            Token.erase(0, 2);
        }
        const size_t Space = Token.find(' ');
        // Only mouse tokens carry a number, and keys get 0.
        const int Arg = Space == std::string::npos ? 0 : std::stoi(Token.substr(Space + 1));
        const std::string Name = Token.substr(0, Space);
        if (Name == "Press")
            return Model.MouseSelectTo(Arg);
        if (Name == "Move")
            return Model.MouseExtendTo(Arg);
        if (Name == "Tick")
            return Model.MouseTick(Arg);
        if (Name == "Release")
            return Model.MouseReleased();
        if (Name == "Cancel")
            return Model.MouseCancelled();
        static const std::vector<std::pair<std::string, uint16_t>> Keys{
            {"Left", ekLeft},  {"Right", ekRight}, {"Home", ekHome},  {"End", ekEnd},      {"BS", ekBack},
            {"Del", ekDelete}, {"Ins", ekInsert},  {"Esc", ekEscape}, {"Enter", ekReturn}, {"A", 'A'},
            {"C", 'C'},        {"V", 'V'},         {"X", 'X'}};
        for (const auto& [KeyName, Code] : Keys)
            if (KeyName == Name) {
                // Keeps only the insert bit and adds this key's modifiers, so a previous key's
                // modifiers never carry over. They are cleared again after the key.
                Host.State = static_cast<uint8_t>((Host.State & esInsert) | Modifiers);
                uint16_t Key = Code;
                Model.HandleEditKey(Key);
                Host.State &= esInsert;
                return;
            }
        // Inside a void function this fails the test and returns.
        FAIL() << "unknown token " << Token;
    }

    // Plays each case from its start and compares what it gives.
    void PlayCases(const std::vector<TScriptCase>& Cases);

    // Host is declared first, so it is built before the model that takes a reference to it and is
    // destroyed after it.
    TRecordingHost Host;
    TXcEditText Model{Host};
};

// Positions are 1-based, with the caret at 1 before the first character. Insert false means
// overwrite.
struct TScriptCase {
    const char* Name;
    std::string Text;
    int Cursor;
    int SelStart;
    int SelLength;
    bool Insert;
    int MaxLength;
    std::string Script;
    std::string ExpectedText;
    int ExpectedCursor;
    int ExpectedSelStart;
    int ExpectedSelLength;
    std::vector<std::string> ExpectedLog;
};

void XcEditText::PlayCases(const std::vector<TScriptCase>& Cases)
{
    for (const TScriptCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // MaxLength is 0 while the start text is set, so the text is not cut, and the case's limit
        // applies only to the script.
        Model.SetMaxLength(0);
        Start(C.Text, C.Cursor, C.SelStart, C.SelLength);
        Model.SetMaxLength(C.MaxLength);
        Model.SetModified(false);
        // "long" is four characters, so a paste into "abc" with MaxLength 3 would pass the limit.
        Host.Clipboard = "long";
        // Clearing Modified makes the first edit of each case log "modified" ahead of its "at"
        // entry.
        Host.State = C.Insert ? esInsert : 0;
        Host.Log.clear();
        Play(C.Script);
        EXPECT_EQ(Model.Text(), C.ExpectedText);
        EXPECT_EQ(Model.CursorPos(), C.ExpectedCursor);
        EXPECT_EQ(Model.SelStart(), C.ExpectedSelStart);
        EXPECT_EQ(Model.SelLength(), C.ExpectedSelLength);
        EXPECT_EQ(Host.Log, C.ExpectedLog);
    }
}

}  // namespace

TEST_F(XcEditText, ScriptsGiveTextCaretSelectionAndEvents)
{
    const std::string CRLF = "ab\r\ncd";
    // In CRLF the carriage return is at 3 and the line feed at 4. "atN" is the position the change
    // was reported at. A blocked insertion past MaxLength still logs "modified" and "at4". A drag
    // logs "drag" on the press inside the selection and "drop" on release, then one change where
    // the text left and one where it landed: "ab" moved behind "cd" gives at1 then at4.
    const std::vector<TScriptCase> Cases{
        {"typing into an empty text", "", 1, 0, 0, true, 0, "a", "a", 2, 2, 0, {"modified", "at1"}},
        {"overwrite replaces the character at the caret", "abc", 2, 0, 0, false, 0, "x", "axc", 3, 3, 0, {"modified", "at2"}},
        {"overwrite at the end appends", "abc", 4, 0, 0, false, 0, "x", "abcx", 5, 5, 0, {"modified", "at4"}},
        {"typing replaces the selection", "abcd", 2, 2, 2, true, 0, "x", "axd", 3, 3, 0, {"modified", "at2"}},
        {"past MaxLength nothing is inserted", "abc", 4, 0, 0, true, 3, "x", "abc", 4, 4, 0, {"modified", "at4"}},
        {"past MaxLength the selection still goes", "abc", 2, 2, 1, true, 3, "{C+V}", "ac", 2, 2, 0, {"modified", "at2"}},
        {"backspace at the start does nothing", "abc", 1, 0, 0, true, 0, "{BS}", "abc", 1, 1, 0, {}},
        {"backspace deletes the character before the caret", "abc", 3, 0, 0, true, 0, "{BS}", "ac", 2, 2, 0, {"modified", "at2"}},
        {"delete deletes the character at the caret", "abc", 2, 0, 0, true, 0, "{Del}", "ac", 2, 2, 0, {"modified", "at2"}},
        {"shift right three times selects three", "abcdef", 2, 0, 0, true, 0, "{S+Right}{S+Right}{S+Right}", "abcdef", 5, 2, 3, {}},
        {"shift left then shrinks from the end", "abcdef", 2, 0, 0, true, 0, "{S+Right}{S+Right}{S+Right}{S+Left}", "abcdef", 4, 2, 2, {}},
        {"shift left twice selects two before the caret", "abcdef", 4, 0, 0, true, 0, "{S+Left}{S+Left}", "abcdef", 2, 2, 2, {}},
        {"left collapses at the start", "abc", 1, 1, 2, true, 0, "{Left}", "abc", 1, 1, 0, {}},
        {"right steps over a line-end pair", CRLF, 3, 0, 0, true, 0, "{Right}", CRLF, 5, 5, 0, {}},
        {"left steps over a line-end pair", CRLF, 5, 0, 0, true, 0, "{Left}", CRLF, 3, 3, 0, {}},
        {"deleting the carriage return takes the line feed", CRLF, 3, 0, 0, true, 0, "{Del}", "abcd", 3, 3, 0, {"modified", "at3"}},
        {"backspace after the pair takes both", CRLF, 5, 0, 0, true, 0, "{BS}", "abcd", 3, 3, 0, {"modified", "at4"}},
        {"typing between the pair goes before it", CRLF, 4, 0, 0, true, 0, "x", "abx\r\ncd", 4, 4, 0, {"modified", "at4"}},
        {"overwriting the carriage return takes the pair", CRLF, 3, 0, 0, false, 0, "x", "abxcd", 4, 4, 0, {"modified", "at3"}},
        {"home goes to the line start", CRLF, 6, 0, 0, true, 0, "{Home}", CRLF, 5, 5, 0, {}},
        {"end stops at the carriage return", CRLF, 1, 0, 0, true, 0, "{End}", CRLF, 3, 3, 0, {}},
        {"ctrl home goes to the text start", CRLF, 6, 0, 0, true, 0, "{C+Home}", CRLF, 1, 1, 0, {}},
        {"ctrl left from the end stops before the space", "abc def", 8, 0, 0, true, 0, "{C+Left}", "abc def", 4, 4, 0, {}},
        {"ctrl right stops before the next delimiter", "abc def ghi", 1, 0, 0, true, 0, "{C+Right}{C+Right}", "abc def ghi", 8, 8, 0, {}},
        {"ctrl shift right selects a word", "abc def", 1, 0, 0, true, 0, "{C+S+Right}", "abc def", 4, 1, 3, {}},
        {"escape drops the selection", "abc", 3, 1, 2, true, 0, "{Esc}", "abc", 3, 3, 0, {}},
        {"ctrl a selects everything", "abc", 2, 0, 0, true, 0, "{C+A}", "abc", 2, 1, 3, {}},
        {"insert toggles overwrite", "abc", 1, 0, 0, true, 0, "{Ins}x", "xbc", 2, 2, 0, {"modified", "at1"}},
        {"alt insert does not toggle", "abc", 1, 0, 0, true, 0, "{A+Ins}x", "xabc", 2, 2, 0, {"modified", "at1"}},
        {"characters below 32 are not typed", "abc", 1, 0, 0, true, 0, "\t", "abc", 1, 1, 0, {}},
        {"enter without TabOnEnter stays", "abc", 1, 0, 0, true, 0, "{Enter}", "abc", 1, 1, 0, {}},
        {"a drag moves the selection behind itself", "ab cd ef", 7, 1, 2, true, 0, "{Press 2}{Move 6}{Release}", " cdab ef", 4, 4, 0,
         {"drag", "drop", "modified", "at1", "at4"}},
        {"a drag moves the selection before itself", "ab cd ef", 1, 4, 2, true, 0, "{Press 5}{Tick 1}{Release}", "cdab  ef", 1, 1, 0,
         {"drag", "drop", "modified", "at4", "at1"}},
        {"a drop inside the selection collapses it", "abcdef", 1, 2, 3, true, 0, "{Press 3}{Release}", "abcdef", 3, 3, 0, {"drag", "drop"}},
        {"a press outside the selection moves the caret", "abcdef", 1, 2, 3, true, 0, "{Press 6}", "abcdef", 6, 6, 0, {}},
        {"a held press extends while the mouse moves", "abcdef", 1, 0, 0, true, 0, "{Press 2}{Move 5}", "abcdef", 5, 2, 3, {}},
    };
    PlayCases(Cases);
}

// Each character gets its own undo record, but "modified" is logged only for the first one.
TEST_F(XcEditText, TypingRecordsOneUndoAndMarksModifiedOnce)
{
    Play("ab");
    EXPECT_TRUE(Model.Modified());
    EXPECT_EQ(Model.UndoCount(), 2);
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"modified", "at1", "at2"}));
}

// "a" is typed before OEMConvert is on and stays as it is. After that, typed and pasted text go
// through the host first, and the converted text is what gets inserted: "[b]" at 2, so the paste
// lands at 5.
TEST_F(XcEditText, OemConvertPassesInsertedTextThroughTheHost)
{
    Play("a");
    Model.SetOEMConvert(true);
    Play("b");
    Host.Clipboard = "xy";
    Model.PasteFromClipboard();
    EXPECT_EQ(Model.Text(), "a[b][xy]");
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"modified", "at1", "oem b", "at2", "oem xy", "at5"}));
}

// Undo puts back the selection at 2 of length 1 and the caret at 3 from before "x" was typed, and
// the undone edit becomes one redo record.
TEST_F(XcEditText, UndoRestoresTheTextTheSelectionAndTheCaret)
{
    Play("abc");
    Model.SetCursorPos(3);
    Model.SetSelStart(2);
    Model.SetSelLength(1);
    Play("x");
    ASSERT_EQ(Model.Text(), "axc");
    Model.Undo();
    EXPECT_EQ(Model.Text(), "abc");
    EXPECT_EQ(Model.SelStart(), 2);
    EXPECT_EQ(Model.SelLength(), 1);
    EXPECT_EQ(Model.CursorPos(), 3);
    EXPECT_EQ(Model.RedoCount(), 1);
    EXPECT_TRUE(Model.CanRedo());
}

// In "abc", a start of 10 clamps to 4 with length 0, a length of 5 from 2 is cut to 2, a start of
// -3 clamps to 1 and a negative length becomes 0. Moving the start to 3 under a three-character
// selection leaves length 1.
TEST_F(XcEditText, SelectionsAreClampedToTheText)
{
    const struct {
        const char* Name;
        int SelStart;
        int SelLength;
        int MovedStart;  // a later SetSelStart, 0 for none
        int ExpectedStart;
        int ExpectedLength;
    } Cases[] = {
        {"start past the end", 10, 2, 0, 4, 0},
        {"length past the end", 2, 5, 0, 2, 2},
        {"start before the text", -3, 1, 0, 1, 1},
        {"negative length", 2, -4, 0, 2, 0},
        {"start moved on under a selection", 1, 3, 3, 3, 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Empties first, so that each case gets a real SetText of "abc" rather than keeping the
        // previous case's selection.
        Model.SetText("");
        Model.SetText("abc");
        Model.SetSelStart(Case.SelStart);
        Model.SetSelLength(Case.SelLength);
        if (Case.MovedStart != 0)
            Model.SetSelStart(Case.MovedStart);
        EXPECT_EQ(Model.SelStart(), Case.ExpectedStart);
        EXPECT_EQ(Model.SelLength(), Case.ExpectedLength);
        EXPECT_EQ(Model.GetSelText(), std::string("abc").substr(static_cast<size_t>(Case.ExpectedStart - 1),
                                                                static_cast<size_t>(Case.ExpectedLength)));
    }
}

// The text shrinks while "x" is typed, so the model has to pull its caret and selection back
// inside the shorter text. SetText also drops the undo history; ReformatText is used when the
// history should stay.
TEST_F(XcEditText, ATextShortenedWhileACharacterIsTypedKeepsTheSelectionInsideIt)
{
    const struct {
        const char* Name;
        std::string Shorter;
        bool KeepUndo;  // re-formatted rather than set anew
        std::string AfterNextKey;
    } Cases[] = {
        {"a change handler clears the edit", "", false, "z"},
        {"the edit shows its text shorter", "ab", true, "abz"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Start("abcdefg", 8);
        bool Once = true;
        // Once makes only the first notification shorten the text, so the later "z" goes through.
        Host.OnTextChangedAt = [&] {
            if (!std::exchange(Once, false))
                return;
            if (Case.KeepUndo)
                Model.ReformatText(Case.Shorter);
            else
                Model.SetText(Case.Shorter);
        };
        Play("x");
        Host.OnTextChangedAt = nullptr;
        EXPECT_EQ(Model.Text(), Case.Shorter);
        EXPECT_EQ(Model.SelLength(), 0);
        EXPECT_GE(Model.SelStart(), 1);
        EXPECT_LE(Model.SelStart(), Model.Length() + 1);
        Model.SetSelLength(2);
        EXPECT_GE(Model.SelLength(), 0);
        Model.SetSelLength(0);
        Play("{End}z");
        EXPECT_EQ(Model.Text(), Case.AfterNextKey);
    }
}

// SetText removes both the undo and the redo records.
TEST_F(XcEditText, CanUndoOnlyWhileARecordExists)
{
    EXPECT_FALSE(Model.CanUndo());
    Play("a");
    EXPECT_TRUE(Model.CanUndo());
    Model.Undo();
    EXPECT_FALSE(Model.CanUndo());
    Play("b");
    Model.SetText("new");
    EXPECT_FALSE(Model.CanUndo());
    EXPECT_FALSE(Model.CanRedo());
}

// While SetRedoing is on, a new edit leaves the redo record in place. Once it is off, the next
// edit empties the history.
TEST_F(XcEditText, AnEditEmptiesTheRedoHistoryUnlessRedoing)
{
    Play("ab");
    Model.Undo();
    ASSERT_EQ(Model.RedoCount(), 1);
    Model.SetRedoing(true);
    Play("c");
    EXPECT_EQ(Model.RedoCount(), 1);
    Model.SetRedoing(false);
    Play("d");
    EXPECT_EQ(Model.RedoCount(), 0);
    EXPECT_FALSE(Model.CanRedo());
}

// State 0 overwrites 'b' with 'x'. Undo restores "abc" with the caret back at 2 and no selection.
TEST_F(XcEditText, AnOverwriteIsUndoneAsTheCharacterItReplaced)
{
    Start("abc", 2);
    Host.State = 0;
    Play("x");
    Model.Undo();
    EXPECT_EQ(Model.Text(), "abc");
    EXPECT_EQ(Model.CursorPos(), 2);
    EXPECT_EQ(Model.SelLength(), 0);
}

// SetText cuts the text to 4 characters, puts the caret at 1 and leaves Modified false. Setting
// the same text again logs nothing.
TEST_F(XcEditText, SetTextIsCutToMaxLengthAndTouchesNeitherModifiedNorTheCaretLater)
{
    Model.SetMaxLength(4);
    Model.SetText("0123456789");
    EXPECT_EQ(Model.Text(), "0123");
    EXPECT_EQ(Model.CursorPos(), 1);
    EXPECT_FALSE(Model.Modified());
    Host.Log.clear();
    Model.SetText("0123");
    EXPECT_TRUE(Host.Log.empty());
}

// The first pass is read-only with input allowed, the second writable with input off. Either way
// no key changes the text or the clipboard, or adds an undo record.
TEST_F(XcEditText, ReadOnlyAndAllowInputStopEveryUserEdit)
{
    Start("abc", 2, 1, 2);
    Host.Clipboard = "zz";
    for (bool ReadOnly : {true, false}) {
        SCOPED_TRACE(ReadOnly ? "read-only" : "no input");
        Model.SetReadOnly(ReadOnly);
        Model.SetAllowInput(ReadOnly);
        Play("x{BS}{Del}{S+Del}{C+X}{C+V}{S+Ins}");
        EXPECT_EQ(Model.Text(), "abc");
        EXPECT_EQ(Host.Clipboard, "zz");
        EXPECT_FALSE(Model.CanUndo());
    }
}

// The paste happens with State 0 and still inserts, so "bc" goes back in front of "def" rather
// than over it. With CanCopy false, copy and cut change neither the clipboard nor the text.
TEST_F(XcEditText, ClipboardCommandsCopyCutAndPasteWithoutOverwriting)
{
    Start("abcdef", 2, 2, 2);
    Play("{C+C}");
    EXPECT_EQ(Host.Clipboard, "bc");
    Play("{C+X}");
    EXPECT_EQ(Model.Text(), "adef");
    Host.State = 0;
    Model.SetCursorPos(2);
    Play("{C+V}");
    EXPECT_EQ(Model.Text(), "abcdef");
    Host.Copyable = false;
    Model.SetSelStart(1);
    Model.SetSelLength(2);
    Play("{C+C}{C+X}");
    EXPECT_EQ(Host.Clipboard, "bc");
    EXPECT_EQ(Model.Text(), "abcdef");
}

// With no selection, nothing is deleted in either mode. The Ctrl+X and Shift+Del keys still set
// the clipboard to the empty selection, while ClearSelection leaves "zz".
TEST_F(XcEditText, WithoutASelectionCutAndDeleteRemoveNothingAlsoInOverwriteMode)
{
    const std::pair<const char*, std::function<void()>> Commands[] = {
        {"Ctrl+X", [this] { Play("{C+X}"); }},
        {"Shift+Del", [this] { Play("{S+Del}"); }},
        {"the Delete command", [this] { Model.ClearSelection(); }},
    };
    // Every command runs in both insert and overwrite mode.
    for (const uint8_t State : {uint8_t{esInsert}, uint8_t{0}})
        for (const auto& [Name, Run] : Commands) {
            SCOPED_TRACE(std::string(Name) + (State ? " inserting" : " overwriting"));
            Start("abcdef", 3);
            Host.State = State;
            Host.Clipboard = "zz";
            Run();
            EXPECT_EQ(Model.Text(), "abcdef");
            EXPECT_EQ(Model.CursorPos(), 3);
            EXPECT_EQ(Host.Clipboard, Name[0] == 't' ? "zz" : "");
        }
}

// Ctrl+Enter is ignored, and plain Enter calls FocusNextControl once.
TEST_F(XcEditText, EnterWithTabOnEnterMovesOnUnlessCtrlIsHeld)
{
    Model.SetTabOnEnter(true);
    Play("{C+Enter}{Enter}");
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"next"}));
}

// From inside either word, or from the end of the text, the word around the caret is selected and
// the caret stays where it was.
TEST_F(XcEditText, SelectWordTakesTheWordAroundTheCaret)
{
    const struct {
        int Cursor;
        int SelStart;
        int SelLength;
    } Cases[]{{6, 5, 3}, {2, 1, 3}, {8, 5, 3}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Cursor);
        Start("abc def", C.Cursor);
        Model.SelectWord();
        EXPECT_EQ(Model.SelStart(), C.SelStart);
        EXPECT_EQ(Model.SelLength(), C.SelLength);
        EXPECT_EQ(Model.CursorPos(), C.Cursor);
    }
}

// The selection is "bcde". A size of 3 copies 2 characters plus a zero, a size of 8 copies all 4,
// and a size of 0 copies nothing and returns 0.
TEST_F(XcEditText, GetSelTextBufCopiesWhatFitsAndAZero)
{
    Start("abcdef", 2, 2, 4);
    char Buffer[8] = "XXXXXXX";
    EXPECT_EQ(Model.GetSelTextBuf(Buffer, 3), 2);
    EXPECT_STREQ(Buffer, "bc");
    EXPECT_EQ(Model.GetSelTextBuf(Buffer, 8), 4);
    EXPECT_STREQ(Buffer, "bcde");
    EXPECT_EQ(Model.GetSelTextBuf(Buffer, 0), 0);
}

// The moved text leaves and lands as two separate records, and two Undo calls give back the
// original text.
TEST_F(XcEditText, ADragGivesTwoUndoRecords)
{
    Start("ab cd ef", 1, 1, 2);
    Play("{Press 2}{Move 6}{Release}");
    EXPECT_EQ(Model.UndoCount(), 2);
    Model.Undo();
    Model.Undo();
    EXPECT_EQ(Model.Text(), "ab cd ef");
}

// Random typing, overwriting, pastes past MaxLength, deletions across line-end pairs and
// moves: every Undo gives back the text before the edit it reverts, and undoing all of
// them gives the text of the last SetText.
TEST_F(XcEditText, UndoRevertsEveryRandomEditBackToTheLastSetText)
{
    // A fixed seed, so that every run plays the same edits.
    std::mt19937 Random(23);
    const std::vector<std::string> Pastes{"xy", "\r\n", "p\r\nq", "0123456789", ""};
    const std::vector<std::string> Keys{"{Left}", "{Right}", "{S+Left}", "{S+Right}", "{BS}", "{Del}", "{Home}", "{End}", "{C+Left}", "{S+End}"};
    for (int Round = 0; Round < 20; ++Round) {
        SCOPED_TRACE(Round);
        // Odd rounds limit the text to 14 characters, and two rounds in three start from text with
        // a line-end pair.
        Model.SetMaxLength(Round % 2 ? 14 : 0);
        const std::string Initial = Round % 3 ? "start\r\ntext" : "";
        Model.SetText(Initial);
        // Read back from the model, because SetText can cut the text to MaxLength.
        const std::string Expected = Model.Text();
        std::vector<std::string> Before;
        for (int Step = 0; Step < 60; ++Step) {
            const std::string Prior = Model.Text();
            const int Records = Model.UndoCount();
            switch (Random() % 6) {
            case 0: Play(std::string(1, "ab "[Random() % 3])); break;
            case 1: Host.State ^= esInsert; break;
            case 2:
                Host.Clipboard = Pastes[Random() % Pastes.size()];
                Model.PasteFromClipboard();
                break;
            // The range runs from 0 to one past the end, so it includes positions outside the
            // 1-based text.
            case 3: Model.SetCursorPos(static_cast<int>(Random() % (Model.Length() + 2))); break;
            default: Play(Keys[Random() % Keys.size()]); break;
            }
            // No single step may add more than one record. A step that adds one pushes the text it
            // started from, so the undo loop can compare against the stack from the top.
            ASSERT_LE(Model.UndoCount(), Records + 1);
            if (Model.UndoCount() > Records)
                Before.push_back(Prior);
        }
        Host.State = esInsert;
        while (Model.CanUndo()) {
            Model.Undo();
            ASSERT_EQ(Model.Text(), Before.back());
            Before.pop_back();
        }
        EXPECT_TRUE(Before.empty());
        EXPECT_EQ(Model.Text(), Expected);
    }
}

// A lone carriage return or line feed is an ordinary character: only a carriage return
// followed by a line feed is a pair that keys, deletions, typing and drags keep whole.
TEST_F(XcEditText, ALoneCarriageReturnOrLineFeedIsAnOrdinaryCharacter)
{
    const std::string Lf = "a\nb";
    // Two moves that each log a change where the text left and one where it landed.
    const std::vector<std::string> Dropped{"drag", "drop", "modified", "at2", "at4"};
    const std::vector<std::string> DroppedPair{"drag", "drop", "modified", "at2", "at3"};
    // In "a\r\nbc" the pair is at 2-3. The selection starting at its line feed takes the carriage
    // return along, so "\r\nb" lands behind "c".
    PlayCases({
        {"backspace after a lone LF", Lf, 3, 0, 0, true, 0, "{BS}", "ab", 2, 2, 0, {"modified", "at2"}},
        {"delete at a lone LF", Lf, 2, 0, 0, true, 0, "{Del}", "ab", 2, 2, 0, {"modified", "at2"}},
        {"typing before a lone LF", Lf, 2, 0, 0, true, 0, "x", "ax\nb", 3, 3, 0, {"modified", "at2"}},
        {"a selection ending in a lone CR", "ab\rcd", 1, 2, 2, true, 0, "{Del}", "acd", 2, 2, 0, {"modified", "at2"}},
        {"a selection starting at a lone LF", "ab\ncd", 1, 3, 2, true, 0, "{Del}", "abd", 3, 3, 0, {"modified", "at3"}},
        {"overwriting a lone CR", "a\rb", 2, 0, 0, false, 0, "x", "axb", 3, 3, 0, {"modified", "at2"}},
        {"left over a lone LF", Lf, 3, 0, 0, true, 0, "{Left}", Lf, 2, 2, 0, {}},
        {"right over a lone LF", Lf, 1, 0, 0, true, 0, "{Right}", Lf, 2, 2, 0, {}},
        {"a drag ending in a lone CR", "ab\rcd", 1, 2, 2, true, 0, "{Press 3}{Move 6}{Release}", "acdb\r", 4, 4, 0,
         Dropped},
        {"a drag from inside a pair", "a\r\nbc", 1, 3, 2, true, 0, "{Press 4}{Move 6}{Release}", "ac\r\nb", 3, 3, 0,
         DroppedPair},
    });
}

// A press that ends without its release ends a text drag where it is, moving nothing.
TEST_F(XcEditText, ACancelledDragMovesNothing)
{
    // Cancel ends the drag with "drop" and moves nothing. The next press, at 6, only moves the
    // caret and starts no second drag.
    Start("abcdef", 1, 2, 3);
    Play("{Press 3}{Move 5}{Cancel}{Press 6}{Release}");
    EXPECT_EQ(Model.Text(), "abcdef");
    EXPECT_EQ(Model.CursorPos(), 6);
    EXPECT_EQ(Model.SelLength(), 0);
    EXPECT_EQ(Host.Log, (std::vector<std::string>{"drag", "drop"}));
}

// Keys that cannot act here change nothing: no text, no caret, no selection, no
// clipboard, no record.
TEST_F(XcEditText, AKeyThatCannotActChangesNothing)
{
    // AltGr is played as Ctrl+Alt, and none of the four letters may act with it.
    const struct {
        const char* Name;
        int Cursor;
        int SelStart;  // set in code after the caret, 0 for none
        int SelLength;
        bool Changeable;
        std::string Clipboard;
        std::string Script;
    } Cases[] = {
        {"backspace at 1 after code moved SelStart", 1, 3, 0, true, "zz", "{BS}"},
        {"backspace the edit refuses", 3, 0, 0, false, "zz", "{BS}"},
        {"delete the edit refuses", 2, 0, 0, false, "zz", "{Del}"},
        {"delete at the end", 4, 0, 0, true, "zz", "{Del}"},
        {"backspace on a selection the edit refuses", 2, 2, 2, false, "zz", "{BS}"},
        {"ctrl v with no text on the clipboard", 2, 2, 2, true, "", "{C+V}"},
        {"shift insert with no text on the clipboard", 2, 2, 2, true, "", "{S+Ins}"},
        {"altgr a", 2, 2, 2, true, "zz", "{C+A+A}"},
        {"altgr c", 2, 2, 2, true, "zz", "{C+A+C}"},
        {"altgr v", 2, 2, 2, true, "zz", "{C+A+V}"},
        {"altgr x", 2, 2, 2, true, "zz", "{C+A+X}"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Start("abc", C.Cursor);
        // Drops any record from setting up, so CanUndo at the end reflects only the script.
        Model.ClearUndo();
        if (C.SelStart != 0) {
            Model.SetSelStart(C.SelStart);
            Model.SetSelLength(C.SelLength);
        }
        // Read back because SetSelStart may clamp the value it was given.
        const int SelStart = Model.SelStart();
        Host.Changeable = C.Changeable;
        Host.Clipboard = C.Clipboard;
        Play(C.Script);
        // Restored before the checks, so a failing check cannot leave a refusing host for the next
        // case.
        Host.Changeable = true;
        EXPECT_EQ(Model.Text(), "abc");
        EXPECT_EQ(Model.CursorPos(), C.Cursor);
        EXPECT_EQ(Model.SelStart(), SelStart);
        EXPECT_EQ(Model.SelLength(), C.SelLength);
        EXPECT_EQ(Host.Clipboard, C.Clipboard);
        EXPECT_FALSE(Model.CanUndo());
    }
}

// Ctrl+X and Shift+Del reach CutCommand, Ctrl+C and Ctrl+Ins reach CopyCommand, and Ctrl+V and
// Shift+Ins reach PasteCommand.
TEST_F(XcEditText, TheClipboardKeysAskTheEditForItsCommands)
{
    const struct {
        std::string Script;
        std::vector<std::string> Commands;
    } Cases[] = {
        {"{C+X}", {"cut"}},    {"{S+Del}", {"cut"}}, {"{C+C}", {"copy"}},
        {"{C+Ins}", {"copy"}}, {"{C+V}", {"paste"}}, {"{S+Ins}", {"paste"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Script);
        Start("abcdef", 2, 2, 2);
        Host.Commands.clear();
        Play(C.Script);
        EXPECT_EQ(Host.Commands, C.Commands);
    }
}

// The record holds exactly the range an edit replaced, so its Undo takes no neighbour,
// also where the insertion made a line-end pair with a lone character beside it.
TEST_F(XcEditText, UndoGivesBackExactlyTheTextBeforeTheEdit)
{
    // Each paste makes the text hold a line feed or carriage return next to a neighbour, or
    // completes a pair. Undo must remove only the pasted characters.
    const struct {
        const char* Name;
        std::string Text;
        int Cursor;
        std::string Pasted;
        std::string AfterPaste;
    } Cases[] = {
        {"a paste starting with a line feed", "abcd", 3, "\nq", "ab\nqcd"},
        {"a paste ending with a carriage return", "abcd", 3, "\r", "ab\rcd"},
        {"a carriage return pasted before a lone line feed", "ab\ncd", 3, "\r", "ab\r\ncd"},
        {"a line feed pasted after a lone carriage return", "ab\rcd", 4, "\nx", "ab\r\nxcd"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Start(C.Text, C.Cursor);
        Host.Clipboard = C.Pasted;
        Model.PasteFromClipboard();
        EXPECT_EQ(Model.Text(), C.AfterPaste);
        Model.Undo();
        EXPECT_EQ(Model.Text(), C.Text);
    }
}

// A handler that raises (an OnChange that rejects the text) leaves the edit working: the
// caret inside the text, the selection following Shift again, the next edit recorded for
// Undo.
TEST_F(XcEditText, AHandlerThatRaisesLeavesTheEditWorking)
{
    const struct {
        const char* Name;
        std::string Before;
        bool InCursorHandler;  // else in the text-change handler
        std::function<void()> Run;
    } Cases[] = {
        {"typing over a longer selection", "", false, [this] { Play("x"); }},
        {"undo", "q", false, [this] { Model.Undo(); }},
        {"a held press extending", "{Esc}{Press 2}", true, [this] { Play("{Move 4}"); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Empties first, so that the next Start is a real SetText of "abcdef" with all six
        // characters selected.
        Start("", 1);
        Start("abcdef", 7, 1, 6);
        // "q" gives the undo case a record to revert. "{Esc}{Press 2}" collapses the selection and
        // holds the mouse at 2.
        Play(C.Before);
        bool Raise = true;
        // Throws only the first time, so the checks after the throw run with the handler quiet.
        auto Raising = [&] {
            if (std::exchange(Raise, false))
                throw std::runtime_error("rejected");
        };
        (C.InCursorHandler ? Host.OnCursorPosChanged : Host.OnTextChangedAt) = Raising;
        EXPECT_THROW(C.Run(), std::runtime_error);
        Host.OnTextChangedAt = nullptr;
        Host.OnCursorPosChanged = nullptr;
        EXPECT_LE(Model.CursorPos(), Model.Length() + 1);
        Play("{Home}{S+Right}");
        EXPECT_EQ(Model.SelStart(), 1);
        EXPECT_EQ(Model.SelLength(), 1);
        // Clears the history so the count covers "z" alone, and its Undo leaves exactly one redo
        // record.
        Model.ClearUndo();
        Play("z");
        EXPECT_EQ(Model.UndoCount(), 1);
        Model.Undo();
        EXPECT_FALSE(Model.CanUndo());
        EXPECT_EQ(Model.RedoCount(), 1);
    }
}

namespace {

// An edit whose caller's handler frees it, and the model with it, in one of its hooks;
// counts the hooks the model calls after that.
class TFreeingHost : public TRecordingHost {
public:
    enum THook { Modified, ChangedAt, CursorMoved };

    // The host owns the model, and Model points into FOwned until a hook frees it.
    explicit TFreeingHost(THook FreeIn) : FFreeIn(FreeIn), FOwned(std::make_unique<TXcEditText>(*this))
    {
        Model = FOwned.get();
    }

    // Frees only once set, so that the model can be put into its state first.
    bool Armed = false;
    int LateCalls = 0;

    void ModifiedChanged() override { Hook(Modified); }
    void TextChangedAt(int) override { Hook(ChangedAt); }
    void CursorPosChanged() override { Hook(CursorMoved); }
    void RepaintText(int) override { Late(); }
    void BeginRepaintGroup() override { Late(); }
    void EndRepaintGroup() override { Late(); }
    void EndChange() override { Late(); }
    uint8_t EditState() override
    {
        Late();
        return TRecordingHost::EditState();
    }
    void SetEditState(uint8_t Value) override
    {
        Late();
        TRecordingHost::SetEditState(Value);
    }

private:
    // Counts a call only after the model has been freed, when Model is null.
    void Late() { LateCalls += Model ? 0 : 1; }
    void Hook(THook Which)
    {
        Late();
        // Frees once, only in the chosen hook and only after Armed is set.
        if (Armed && Which == FFreeIn && Model) {
            FOwned.reset();
            Model = nullptr;
        }
    }

    THook FFreeIn;
    std::unique_ptr<TXcEditText> FOwned;
};

}  // namespace

// The host's change and caret hooks run its caller's handlers, which may free the edit and
// the model with it: on a typed letter, Delete, Backspace or a paste the model then stops
// where it is and asks its host nothing more.
TEST(XcEditTextHost, AModelFreedInAHookCallsNoFurtherHook)
{
    const struct {
        const char* Name;
        std::function<void(TXcEditText&, TFreeingHost&)> Press;
    } Keys[]{
        {"letter", [](TXcEditText& M, TFreeingHost&) { M.TypeChar('x'); }},
        {"Delete",
         [](TXcEditText& M, TFreeingHost&) {
             uint16_t Key = ekDelete;
             M.HandleEditKey(Key);
         }},
        {"Backspace",
         [](TXcEditText& M, TFreeingHost&) {
             uint16_t Key = ekBack;
             M.HandleEditKey(Key);
         }},
        {"Ctrl+V",
         [](TXcEditText& M, TFreeingHost& H) {
             H.Clipboard = "zz";
             // Ctrl is set on the host directly because no PlayToken runs here; each host is new,
             // so the bit does not carry over.
             H.State |= esCtrl;
             uint16_t Key = 'V';
             M.HandleEditKey(Key);
         }},
    };
    // A new host and model for every hook and key pair.
    for (const auto Hook : {TFreeingHost::Modified, TFreeingHost::ChangedAt, TFreeingHost::CursorMoved})
        for (const auto& Key : Keys) {
            SCOPED_TRACE(testing::Message() << "hook " << int(Hook) << ", " << Key.Name);
            TFreeingHost Host(Hook);
            // The reference is not used after Press, since the model may be gone by then.
            TXcEditText& Model = *Host.Model;
            Model.SetText("abc");
            Model.SetCursorPos(2);
            Host.Armed = true;
            Key.Press(Model, Host);
            // The model was freed in the chosen hook, and no hook ran after that.
            EXPECT_EQ(Host.Model, nullptr);
            EXPECT_EQ(Host.LateCalls, 0);
        }
}
