/*
 * Tests of the numeric entry box: its look, how typed characters and keys build an entry that is
 * either live (green) or consumed (red) and shown the same in every box, how that entry reads as
 * an integer, tenths, a DMX address or a time, and the free accessors that act on the global
 * ActiveInputBox. Dialogs go through the scripted dialog support, so an out-of-range read is
 * checked by the beep and modal error box it records, answered with OK by AnswerOk. Each test gets
 * a fresh form that owns its boxes.
 */
#include "browser/InputBox.h"

#include <gtest/gtest.h>

#include <climits>

#include "Components/skins/engine/kFrameAdapter.h"
#include "platform/Application.h"
#include "platform/stdctrls/Dialogs.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// The display colours the tests expect: Green for a live entry, Red once it is consumed.
constexpr TColor Green = 0x008000;
constexpr TColor Red = 0x0000FF;

class InputBoxTest : public testing::Test {
protected:
    // Every box is made on this form, so freeing the form in TearDown frees all boxes of the test.
    void SetUp() override { Form = New<TForm>(Application); }
    void TearDown() override
    {
        // Clearing the global first leaves the next test with no active box, whatever this one
        // set.
        ActiveInputBox = nullptr;
        Form->Free();
    }

    // A box on the form, its windows made, showing Text live or consumed.
    TInpBox* AddBox(const std::string& Text = "", bool Consumed = false)
    {
        auto* Box = New<TInpBox>(Form);
        Box->SetParent(Form);
        // Both windows are made at once, so messages sent to Box->Handle() and the display's
        // caption work without showing the form.
        Box->HandleNeeded();
        Box->InputView->HandleNeeded();
        // The second argument makes the text a live entry; Consume then turns it into a used one
        // when the caller asks.
        Box->SetText(Text, true);
        if (Consumed)
            Box->Consume();
        return Box;
    }

    // The box made active, with Text.
    TInpBox* Active(const std::string& Text, bool Consumed = false)
    {
        // Sets the global ActiveInputBox that the Input... accessors read.
        ActiveInputBox = AddBox(Text, Consumed);
        return ActiveInputBox;
    }

    TForm* Form = nullptr;
};

// Expects the error box of an entry that does not fit, and nothing else.
void ExpectOutOfRangeBox()
{
    // The recorded dialog calls must be exactly a beep with the hand icon and then one modal form;
    // ASSERT_EQ only returns from this helper, so the calling test goes on after a wrong count.
    std::vector<TDialogCall> Calls = ScriptedDialogs().Calls();
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].Kind, dkBeep);
    EXPECT_EQ(Calls[0].Flags, static_cast<uint32_t>(MB_ICONHAND));
    EXPECT_EQ(Calls[1].Kind, dkShowModal);
}

// Answers the next dialog with OK, noting its caption and text.
void AnswerOk(std::string& Caption, std::string& Text)
{
    // The answer is mrOk only for a TMessageForm with a single OK button, so any other dialog gets
    // mrNone and leaves the captured strings empty; they are captured by reference and must
    // outlive the dialog call.
    ScriptedDialogs().AnswerShowModal([&Caption, &Text](TObject* Form) {
        auto* Dialog = dynamic_cast<TMessageForm*>(Form);
        if (!Dialog)
            return mrNone;
        Caption = Dialog->Caption();
        Text = Dialog->Message()->Caption();
        return Dialog->Button(mbOK) && Dialog->Buttons().size() == 1 ? mrOk : mrNone;
    });
}

// ---- The box ----

TEST_F(InputBoxTest, ShowsAGreenRightAlignedDisplay)
{
    TInpBox* Box = New<TInpBox>(Form);

    EXPECT_EQ(Box->InpviewPanel->Parent(), Box);
    EXPECT_EQ(Box->InpviewPanel->Align(), alClient);
    EXPECT_EQ(Box->InpviewPanel->BevelInner(), bvLowered);
    EXPECT_EQ(Box->InputView->Parent(), Box->InpviewPanel);
    EXPECT_EQ(Box->InputView->Align(), alClient);
    EXPECT_EQ(Box->InputView->Alignment(), taRightJustify);
    EXPECT_FALSE(Box->InputView->AutoSize());
    EXPECT_EQ(Box->InputView->Color(), Green);
    EXPECT_EQ(Box->InputView->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Box->InputView->Font()->Height(), -13);
    EXPECT_EQ(Box->InputView->Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(Box->InputView->Font()->Color(), clWhite);
    // A new box shows 1234 before any text is set.
    EXPECT_EQ(Box->InputView->Caption(), "1234");
    EXPECT_EQ(Box->kFrameAdapter1->HandledFrame(), Box);
    EXPECT_EQ(Box->kFrameAdapter1->SkinData()->SkinSection(), "GROUPBOX");
}

TEST_F(InputBoxTest, EveryBoxIsListedWhileItExists)
{
    TInpBox* A = AddBox();
    TInpBox* B = AddBox();
    TInpBox* C = AddBox();
    EXPECT_EQ(InputBoxes(), (std::vector<TInpBox*>{A, B, C}));

    B->Free();
    EXPECT_EQ(InputBoxes(), (std::vector<TInpBox*>{A, C}));
    // Freeing the form frees the boxes it owns, which empties the list; a new form is made so
    // TearDown has one to free.
    Form->Free();
    Form = New<TForm>(Application);
    EXPECT_TRUE(InputBoxes().empty());
}

TEST_F(InputBoxTest, AnActiveBoxThatGoesIsNoLongerActive)
{
    TInpBox* Box = Active("12");
    Box->Free();

    // Freeing the active box clears the global, and the accessors then answer 0.
    EXPECT_EQ(ActiveInputBox, nullptr);
    EXPECT_EQ(InputAsInteger(true), 0);
}

TEST_F(InputBoxTest, EntryStatesFollowTheColour)
{
    TInpBox* Box = AddBox("12");
    EXPECT_FALSE(Box->IsConsumed());
    EXPECT_TRUE(Box->HasEntry());

    Box->Consume();
    EXPECT_EQ(Box->InputView->Color(), Red);
    EXPECT_TRUE(Box->IsConsumed());
    EXPECT_FALSE(Box->HasEntry());
    EXPECT_EQ(Box->InputView->Caption(), "12") << "a used number stays visible";

    // SetText with false changes the text but leaves a consumed entry consumed.
    Box->SetText("13", false);
    EXPECT_TRUE(Box->IsConsumed()) << "not made live";
    Box->SetText("14", true);
    EXPECT_EQ(Box->InputView->Color(), Green);

    Box->Clear();
    EXPECT_EQ(Box->InputView->Caption(), "");
    EXPECT_FALSE(Box->HasEntry()) << "an empty entry is none";
}

TEST_F(InputBoxTest, EndsWithPoint)
{
    // Only a trailing point counts; "12.5" and an empty text do not.
    const std::pair<const char*, bool> Cases[] = {{"12.", true}, {"12", false}, {"12.5", false}, {"", false}};
    TInpBox* Box = AddBox();
    for (const auto& [Text, Expected] : Cases) {
        Box->SetText(Text, true);
        EXPECT_EQ(Box->EndsWithPoint(), Expected) << Text;
    }
}

TEST_F(InputBoxTest, TypedCharactersBuildTheEntry)
{
    struct TCase {
        const char* Text;
        bool Consumed;
        char Key;
        const char* NewText;
        char KeyAfter;
    };
    // Digits and points replace a consumed entry and append to a live one, a comma is typed as a
    // point, and backspace clears the whole entry in either state; other characters stay in Key
    // for OnKeyPress and change nothing.
    const TCase Cases[] = {
        {"12", false, '5', "125", 0},  {"12", false, ',', "12.", 0}, {"12", false, '.', "12.", 0},
        {"12", true, '3', "3", 0},     {"12", true, '.', ".", 0},    {"12", false, '\b', "", 0},
        {"12", true, '\b', "", 0},     {"12", false, 'a', "12", 'a'}, {"12", true, '+', "12", '+'},
    };
    TInpBox* Box = AddBox();
    int Passed = 0;
    Box->OnKeyPress = [&Passed](TObject*, char&) { ++Passed; };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Text) + " + " + std::to_string(Case.Key));
        Box->SetText(Case.Text, true);
        if (Case.Consumed)
            Box->Consume();
        Passed = 0;
        char Key = Case.Key;

        Box->KeyPress(Key);

        EXPECT_EQ(Box->InputView->Caption(), Case.NewText);
        EXPECT_EQ(Key, Case.KeyAfter);
        EXPECT_EQ(Passed, Case.KeyAfter ? 1 : 0) << "only other characters reach OnKeyPress";
        EXPECT_EQ(Box->IsConsumed(), Case.Consumed && Case.KeyAfter) << "typing makes the entry live";
    }
}

TEST_F(InputBoxTest, KeysDownClearOrStartANegativeEntry)
{
    struct TCase {
        const char* Text;
        bool Consumed;
        uint16_t Key;
        TShiftState Shift;
        const char* NewText;
        bool Passed;
    };
    // VK_BACK clears, and VK_SUBTRACT starts "-" only on an empty or consumed entry without Shift;
    // a minus on a live "12", a shifted minus, a letter and the main keyboard's minus key all go
    // on to OnKeyDown untouched.
    const TCase Cases[] = {
        {"12", false, VK_BACK, {}, "", false},
        {"12", true, VK_BACK, {}, "", false},
        {"", false, VK_SUBTRACT, {}, "-", false},
        {"12", true, VK_SUBTRACT, {}, "-", false},
        {"12", false, VK_SUBTRACT, {}, "12", true},
        {"", false, VK_SUBTRACT, {ssShift}, "", true},
        {"12", false, 'A', {}, "12", true},
        {"12", false, VK_OEM_MINUS, {}, "12", true},
    };
    TInpBox* Box = AddBox();
    int Passed = 0;
    Box->OnKeyDown = [&Passed](TObject*, uint16_t&, TShiftState) { ++Passed; };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Text) + " + key " + std::to_string(Case.Key));
        Box->SetText(Case.Text, true);
        if (Case.Consumed)
            Box->Consume();
        Passed = 0;
        uint16_t Key = Case.Key;

        Box->KeyDown(Key, Case.Shift);

        EXPECT_EQ(Box->InputView->Caption(), Case.NewText);
        // A handled key is set to 0; a passed one keeps its code.
        EXPECT_EQ(Key, Case.Passed ? Case.Key : 0);
        EXPECT_EQ(Passed, Case.Passed ? 1 : 0);
        if (!Case.Passed) {
            EXPECT_FALSE(Box->IsConsumed());
        }
    }
}

TEST_F(InputBoxTest, BackspaceIsSwallowedOnKeyUp)
{
    TInpBox* Box = AddBox("12");
    int Passed = 0;
    Box->OnKeyUp = [&Passed](TObject*, uint16_t&, TShiftState) { ++Passed; };
    uint16_t Back = VK_BACK;
    uint16_t Other = 'A';

    // On key up only backspace is swallowed, and it leaves the text as it was.
    Box->KeyUp(Back, {});
    Box->KeyUp(Other, {});

    EXPECT_EQ(Back, 0);
    EXPECT_EQ(Other, 'A');
    EXPECT_EQ(Passed, 1);
    EXPECT_EQ(Box->InputView->Caption(), "12");
}

TEST_F(InputBoxTest, CharactersTypedIntoTheWindowReachTheEntry)
{
    TInpBox* Box = AddBox();
    // WM_CHAR goes through the window's own handling to the entry, so "7,5" arrives as "7.5".
    for (char Ch : std::string("7,5"))
        SendMessageA(Box->Handle(), WM_CHAR, static_cast<WPARAM>(Ch), 0);

    EXPECT_EQ(Box->InputView->Caption(), "7.5");
}

TEST_F(InputBoxTest, EveryBoxShowsTheSameEntry)
{
    TInpBox* A = AddBox();
    TInpBox* B = AddBox();
    TInpBox* C = AddBox();

    // Typing into B sets the shared entry, so A and C show "42" too; consuming through C and
    // clearing through A likewise reach all three.
    char Key = '4';
    B->KeyPress(Key);
    Key = '2';
    B->KeyPress(Key);
    for (TInpBox* Box : {A, B, C}) {
        EXPECT_EQ(Box->InputView->Caption(), "42");
        EXPECT_EQ(Box->InputView->Color(), Green);
    }

    C->Consume();
    for (TInpBox* Box : {A, B, C})
        EXPECT_TRUE(Box->IsConsumed());

    uint16_t Back = VK_BACK;
    A->KeyDown(Back, {});
    for (TInpBox* Box : {A, B, C}) {
        EXPECT_EQ(Box->InputView->Caption(), "");
        EXPECT_FALSE(Box->IsConsumed());
    }
}

TEST_F(InputBoxTest, MirrorMessageOfNoBoxIsIgnored)
{
    TInpBox* A = AddBox();
    TInpBox* Gone = AddBox("6");
    const intptr_t GoneAddress = reinterpret_cast<intptr_t>(Gone);
    Gone->Free();
    A->SetText("5", true);

    // OM_InputMirror's lParam names a box; the address of a freed box, 0 and a number that is no
    // box all leave A's entry unchanged and live.
    A->Perform(OM_InputMirror, 0, GoneAddress);
    A->Perform(OM_InputMirror, 0, 0);
    SendMessageA(A->Handle(), OM_InputMirror, 0, 12345);

    EXPECT_EQ(A->InputView->Caption(), "5");
    EXPECT_FALSE(A->IsConsumed());
}

// ---- Number conversions ----

TEST_F(InputBoxTest, IntegerIsTheLeadingDigits)
{
    // AsInteger reads the leading digits with an optional minus: "12abc" gives 12 and "007" gives
    // 7, but "-12.5", "-" and ".5" give 0; both int32 limits fit, and none of these shows a
    // dialog.
    const std::pair<const char*, int32_t> Cases[] = {
        {"12.5", 12},         {"12", 12},   {"007", 7},     {"12abc", 12},
        {"-12", -12},         {"-12.5", 0}, {"-", 0},       {"", 0},
        {".5", 0},            {"0", 0},     {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
    };
    TInpBox* Box = AddBox();
    for (const auto& [Text, Expected] : Cases) {
        Box->SetText(Text, true);
        EXPECT_EQ(Box->AsInteger(false), Expected) << Text;
    }
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(InputBoxTest, TenthsAddTheDigitAfterThePoint)
{
    // Tenths keep one digit after the point and drop the rest: "12.55" gives 125, "12" gives 120,
    // the spaces around " 3.2 " are ignored, and "6553.5" gives 65535, the largest value that
    // fits.
    const std::pair<const char*, uint16_t> Cases[] = {
        {"12.5", 125}, {"12.", 120}, {"12.55", 125}, {"12", 120}, {".5", 5},
        {" 3.2 ", 32}, {"0", 0},     {"", 0},        {"6553.5", 65535},
    };
    TInpBox* Box = AddBox();
    for (const auto& [Text, Expected] : Cases) {
        Box->SetText(Text, true);
        EXPECT_EQ(Box->AsTenths(false), Expected) << Text;
    }
}

TEST_F(InputBoxTest, DmxAddressIsUniverseAndChannel)
{
    // A text with a point is universe.channel with 512 channels per universe: "2.1" is 1*512+1 =
    // 513 and "3.10" is 2*512+10 = 1034; a text without a point is the address itself.
    const std::pair<const char*, int32_t> Cases[] = {
        {"700", 700}, {"2.1", 513}, {"1.512", 512}, {"1.1", 1}, {"3.10", 1034},
    };
    TInpBox* Box = AddBox();
    for (const auto& [Text, Expected] : Cases) {
        Box->SetText(Text, true);
        EXPECT_EQ(Box->AsDmxAddress(false), Expected) << Text;
    }
}

TEST_F(InputBoxTest, TimeIsTenthsOfASecond)
{
    // "1:30" is minutes and seconds, 90 s = 900 tenths; "5" is 50 and "2.5" is 25. A second digit
    // after the point, a value too large ("70000" s would be 700000 tenths) and an empty text give
    // 0.
    const std::pair<const char*, uint16_t> Cases[] = {
        {"1:30", 900}, {"5", 50}, {"2.5", 25}, {".5", 5}, {"2.55", 0}, {"70000", 0}, {"", 0},
    };
    TInpBox* Box = AddBox();
    for (const auto& [Text, Expected] : Cases) {
        Box->SetText(Text, true);
        EXPECT_EQ(Box->AsTime(false), Expected) << Text;
    }
    EXPECT_TRUE(ScriptedDialogs().Calls().empty()) << "a text that is no time is 0, not an error";
}

TEST_F(InputBoxTest, ReadingConsumesOnlyWhenAsked)
{
    TInpBox* Box = AddBox("12.5");
    using TRead = void (*)(TInpBox*, bool);
    const TRead Reads[] = {
        [](TInpBox* B, bool C) { B->AsInteger(C); },
        [](TInpBox* B, bool C) { B->AsTenths(C); },
        [](TInpBox* B, bool C) { B->AsDmxAddress(C); },
        [](TInpBox* B, bool C) { B->AsTime(C); },
    };
    for (TRead Read : Reads) {
        Box->SetText("12.5", true);
        Read(Box, false);
        EXPECT_FALSE(Box->IsConsumed());
        Read(Box, true);
        EXPECT_TRUE(Box->IsConsumed());
        EXPECT_EQ(Box->InputView->Caption(), "12.5");
    }
}

TEST_F(InputBoxTest, EntryBeyondItsNumberShowsTheErrorBoxAndStops)
{
    using TRead = void (*)(TInpBox*);
    const TRead Integer = [](TInpBox* B) { B->AsInteger(true); };
    const TRead Tenths = [](TInpBox* B) { B->AsTenths(true); };
    const TRead Address = [](TInpBox* B) { B->AsDmxAddress(true); };
    struct TCase {
        const char* Text;
        TRead Read;
    };
    // Each text is beyond what its read can return: past the int32 limits, tenths above 65535 or
    // negative, a channel above 512, universe 0 or channel 0, and "4194304.512", which is
    // 4194303*512+512 = 2147483648, one past INT32_MAX.
    const TCase Cases[] = {
        {"2147483648", Integer},        {"-2147483649", Integer}, {"99999999999999999999", Integer},
        {"21474836470.5", Integer},     {"6553.6", Tenths},       {"7000", Tenths},
        {"-1", Tenths},                 {"99999999999", Tenths},  {"2.513", Address},
        {"0.1", Address},               {"1.0", Address},         {"4194304.512", Address},
        {"99999999999", Address},
    };
    TInpBox* Box = AddBox();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        ScriptedDialogs().Reset();
        Box->SetText(Case.Text, true);
        std::string Caption;
        std::string Text;
        AnswerOk(Caption, Text);

        // The read shows the error box and throws EAbort instead of returning a value.
        EXPECT_THROW(Case.Read(Box), EAbort);

        ExpectOutOfRangeBox();
        EXPECT_EQ(Caption, "Error");
        EXPECT_EQ(Text, "Number is out of range!");
        EXPECT_TRUE(Box->HasEntry()) << "the entry stays live";
        EXPECT_EQ(Box->InputView->Caption(), Case.Text);
    }
}

// ---- Accessors of the active box ----

TEST_F(InputBoxTest, WithoutAnActiveBoxAccessorsAnswerNothing)
{
    // The box exists but is not active, so each accessor answers empty, 0 or false, InputConsume
    // and InputKeyDown do nothing, and the box's entry and state are untouched.
    AddBox("12.5");

    EXPECT_EQ(InputText(true), "");
    EXPECT_EQ(InputAsInteger(true), 0);
    EXPECT_EQ(InputAsNumber(true), 0);
    EXPECT_EQ(InputAsTenths(true, false), 0);
    EXPECT_EQ(InputAsDmxAddress(true), 0);
    EXPECT_EQ(InputAsTime(true), 0);
    EXPECT_EQ(InputAsDateTime(true), 0.0);
    EXPECT_FALSE(InputHasEntry(true));
    EXPECT_FALSE(InputHasText({ssAlt}));
    InputConsume();
    uint16_t Key = VK_BACK;
    InputKeyDown(nullptr, Key, {});
    EXPECT_EQ(Key, VK_BACK);

    EXPECT_EQ(InputBoxes().front()->InputView->Caption(), "12.5");
    EXPECT_FALSE(InputBoxes().front()->IsConsumed());
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
}

TEST_F(InputBoxTest, KeyPressAccessorAlwaysTakesDigitsAndPoints)
{
    // Digits, comma and point are swallowed (Key becomes 0) whether or not a box is active; other
    // characters are left for the caller.
    const std::pair<char, char> Cases[] = {{'0', 0}, {'9', 0}, {',', 0}, {'.', 0}, {'a', 'a'}, {'\r', '\r'}};
    for (bool WithBox : {false, true}) {
        // The first pass runs with no active box; only the second types into one.
        ActiveInputBox = WithBox ? AddBox() : nullptr;
        for (const auto& [Typed, Left] : Cases) {
            char Key = Typed;
            InputKeyPress(nullptr, Key);
            EXPECT_EQ(Key, Left) << Typed << (WithBox ? " with a box" : " without a box");
        }
    }
    // Only the pass with a box typed, and its comma became a point, giving "09..".
    EXPECT_EQ(ActiveInputBox->InputView->Caption(), "09..");
}

TEST_F(InputBoxTest, KeyAccessorsTypeIntoTheActiveBox)
{
    TInpBox* Box = Active("");
    TInpBox* Other = AddBox();
    int Passed = 0;
    Box->OnKeyPress = [&Passed](TObject*, char&) { ++Passed; };

    // "12,5" enters "12.5" in the active box and, being shared, in Other; the x is not taken and
    // reaches the box's OnKeyPress.
    for (char Ch : std::string("12,5x")) {
        char Key = Ch;
        InputKeyPress(nullptr, Key);
    }
    EXPECT_EQ(Box->InputView->Caption(), "12.5");
    EXPECT_EQ(Other->InputView->Caption(), "12.5");
    EXPECT_EQ(Passed, 1) << "the x reaches the box's own event";

    uint16_t Back = VK_BACK;
    InputKeyDown(nullptr, Back, {});
    uint16_t Minus = VK_SUBTRACT;
    // After backspace clears the entry, a minus on the empty entry starts "-"; both keys are
    // handled and zeroed.
    InputKeyDown(nullptr, Minus, {});
    EXPECT_EQ(Back, 0);
    EXPECT_EQ(Minus, 0);
    EXPECT_EQ(Box->InputView->Caption(), "-");
}

TEST_F(InputBoxTest, AccessorsReadTheActiveEntry)
{
    TInpBox* Box = Active("12.5");

    // With false the accessors read without consuming: "12.5" is 12 as integer and number, 125
    // tenths, 125 tenths of a second, and 12.5 s as a fraction of a day.
    EXPECT_EQ(InputText(false), "12.5");
    EXPECT_EQ(InputAsInteger(false), 12);
    EXPECT_EQ(InputAsNumber(false), 12);
    EXPECT_EQ(InputAsTenths(false, true), 125);
    EXPECT_EQ(InputAsTime(false), 125);
    EXPECT_NEAR(InputAsDateTime(false), 12.5 / 86400, 1e-9);
    EXPECT_FALSE(Box->IsConsumed());

    Box->SetText("2.1", true);
    EXPECT_EQ(InputAsDmxAddress(true), 513);
    EXPECT_TRUE(Box->IsConsumed());
    // The second argument of InputAsTenths asks for a live entry: once consumed it gives 0, while
    // false still reads "2.1" as 21.
    EXPECT_EQ(InputAsTenths(false, true), 0) << "only a live entry";
    EXPECT_EQ(InputAsTenths(false, false), 21);

    Box->SetText("7", true);
    EXPECT_EQ(InputText(true), "7");
    EXPECT_TRUE(Box->IsConsumed());
    Box->SetText("7", true);
    // InputConsume marks the live "7" as used.
    InputConsume();
    EXPECT_TRUE(Box->IsConsumed());
}

TEST_F(InputBoxTest, EntryAndTextOfTheActiveBox)
{
    struct TCase {
        const char* Text;
        bool Consumed;
        bool HasEntry;
        bool HasText;
        bool HasTextWithAlt;
    };
    // InputHasText sees a live, non-empty entry whatever Shift and Ctrl are held; with Alt it also
    // sees a consumed text. An empty text counts for neither.
    const TCase Cases[] = {
        {"12", false, true, true, true},
        {"12", true, false, false, true},
        {"", false, false, false, false},
        {"", true, false, false, false},
    };
    TInpBox* Box = Active("");
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Text) + (Case.Consumed ? " consumed" : " live"));
        Box->SetText(Case.Text, true);
        if (Case.Consumed)
            Box->Consume();

        EXPECT_EQ(InputHasText({}), Case.HasText);
        EXPECT_EQ(InputHasText({ssShift, ssCtrl}), Case.HasText);
        EXPECT_EQ(InputHasText({ssAlt}), Case.HasTextWithAlt);
        EXPECT_EQ(InputHasEntry(false), Case.HasEntry);
        EXPECT_EQ(Box->IsConsumed(), Case.Consumed);
        // InputHasEntry(true) consumes only when there was an entry; a consumed or empty one keeps
        // its state.
        EXPECT_EQ(InputHasEntry(true), Case.HasEntry);
        EXPECT_EQ(Box->IsConsumed(), Case.Consumed || Case.HasEntry) << "consumed when there was an entry";
    }
}

TEST_F(InputBoxTest, ActiveEntryBeyondItsNumberStopsTheCommand)
{
    Active("70000");
    std::string Caption;
    std::string Text;
    AnswerOk(Caption, Text);

    // "70000" is 700000 tenths, beyond the tenths range, so the accessor shows the error box and
    // throws EAbort, and the entry stays live.
    EXPECT_THROW(InputAsTenths(true, true), EAbort);
    EXPECT_EQ(Text, "Number is out of range!");
    EXPECT_TRUE(InputHasEntry(false));
}

} // namespace
