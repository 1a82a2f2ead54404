// The complete own-drawn edit: whole new texts, the password character, sizing to the
// font, keeping the caret in view, mapping clicks to positions, and the side buttons.
#include "Components/xc/XcCustomEdit.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/xc/XcButtonLayout.h"
#include "Components/xc/XcFXCaption.h"
#include "Components/xc/XcSpeedButton.h"
#include "XcApplicationFixture.h"
#include "platform/Graphics.h"
#include "platform/core/Exceptions.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/WindowRecreation.h"

namespace {

// Each test gets a 300 by 100 form holding two edits, "Edit" and "Other", so that the focus always
// has somewhere to go when a test takes it away from Edit; the form is shown and pumped before the
// test body runs, so both edits have windows.
class XcCustomEdit : public XcApplicationFixture {
protected:
    void SetUp() override
    {
        XcApplicationFixture::SetUp();
        Form = MakeForm(300, 100);
        Edit = Place<TXcCustomEdit>(Form, 10, 10, 120, 21, "Edit");
        Other = Place<TXcCustomEdit>(Form, 10, 40, 120, 21, "Other");
        Form->Show();
        Pump();
    }
    void TearDown() override
    {
        Form->Free();
        XcApplicationFixture::TearDown();
    }

    // Measures a string the way Edit draws it: the canvas font is first given Edit's font,
    // otherwise the width would be taken in whatever font the canvas last held.
    int TextWidth(const std::string& S)
    {
        Edit->Canvas()->Font()->Assign(Edit->Font());
        return Edit->Canvas()->TextWidth(S);
    }

    TForm* Form = nullptr;
    TXcCustomEdit* Edit = nullptr;
    TXcCustomEdit* Other = nullptr;
};

// An edit whose extra painting fails while told to.
class TFailingPaintEdit : public TXcCustomEdit {
public:
    using TXcCustomEdit::RepaintText;
    using TXcCustomEdit::TXcCustomEdit;

    // While false the edit paints as usual; set true, every call of PaintExtra throws, which lets
    // a test fail the text painting on demand.
    bool Fail = false;

protected:
    void PaintExtra(TCanvas*, const TRect&) override
    {
        if (Fail)
            throw Exception("no paint");
    }
};

// The blink time is the whole system's: a test that sets it puts back the one it found.
struct TBlinkTimeKept {
    // Read once when the guard is made, before the test changes anything, so the destructor puts
    // back the value found at the start even if an assertion ends the test early.
    const unsigned Value = GetCaretBlinkTime();
    ~TBlinkTimeKept() { SetCaretBlinkTime(Value); }
};

}  // namespace

TEST_F(XcCustomEdit, SetTextIsCutToMaxLengthAndPutsTheCaretAtTheStart)
{
    // Cursor positions here count from 1, so 1 is before the first character; a new text leaves
    // the caret there rather than at its end.
    Edit->SetMaxLength(4);
    Edit->SetText("0123456789");
    EXPECT_EQ(Edit->Text(), "0123");
    EXPECT_EQ(Edit->CursorPos(), 1);
    int Changes = 0;
    Edit->OnChange = [&](TObject*) { ++Changes; };
    // Setting the same text that is already held raises no OnChange, while a different one raises
    // exactly one, and a text set in code leaves Modified false.
    Edit->SetText("0123");
    EXPECT_EQ(Changes, 0);
    Edit->SetText("ab");
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(Edit->Modified());
}

TEST_F(XcCustomEdit, APasswordCharacterHidesTheTextAndKeepsItFromTheClipboard)
{
    // The clipboard is emptied first, so that no CF_TEXT afterwards can only mean the copy of the
    // hidden text put nothing there.
    ASSERT_TRUE(OpenClipboard(Edit->Handle()));
    EmptyClipboard();
    CloseClipboard();
    Edit->SetText("hello");
    SendMessageA(Edit->Handle(), EM_SETPASSWORDCHAR, '*', 0);
    EXPECT_EQ(Edit->DisplayText(), "*****");
    EXPECT_EQ(SendMessageA(Edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
    Edit->SelectAll();
    SendMessageA(Edit->Handle(), WM_COPY, 0, 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    // A cut under a password character must not remove the text either, just as the copy gave
    // nothing away.
    SendMessageA(Edit->Handle(), WM_CUT, 0, 0);
    EXPECT_EQ(Edit->Text(), "hello");
}

TEST_F(XcCustomEdit, AutoSizeTakesTheHeightOfTheFontAndRoomForTheButtons)
{
    Edit->CustomButtons()->Add();
    Edit->CustomButtons()->Add();
    // The edit is first made 40 by 50, a size that fits neither the font nor the buttons, so that
    // turning on AutoSize has to change both dimensions.
    Edit->SetBounds(10, 10, 40, 50);
    Edit->SetAutoSize(true);
    EXPECT_EQ(Edit->Height(), Edit->GetTextHeight("Qp") * 5 / 4 + 5);
    // Two side buttons of 16 pixels each, plus 30.
    EXPECT_EQ(Edit->Width(), 2 * 16 + 30);
}

TEST_F(XcCustomEdit, TheTextScrollsToKeepTheCaretInViewAndHomeScrollsBack)
{
    Edit->SetText(std::string(60, 'W'));
    Edit->SetFocus();
    Pump();
    // Posted rather than sent so the key goes through the queue like real typing; the Pump that
    // follows delivers it.
    PostMessageA(Edit->Handle(), WM_KEYDOWN, VK_END, 1);
    Pump();
    // Sixty characters with positions counted from 1 put the end at 61.
    EXPECT_EQ(Edit->CursorPos(), 61);
    EXPECT_GT(Edit->ScrollOffset(), 0);
    POINT Caret{};
    GetCaretPos(&Caret);
    // The caret may sit one pixel past the right edge of the text area, right after the last
    // visible character.
    EXPECT_GE(Caret.x, Edit->TextRect().Left);
    EXPECT_LE(Caret.x, Edit->TextRect().Right + 1);
    PostMessageA(Edit->Handle(), WM_KEYDOWN, VK_HOME, 1);
    Pump();
    EXPECT_EQ(Edit->ScrollOffset(), 0);
}

TEST_F(XcCustomEdit, AClickLandsBeforeTheFirstCharacterWhoseMiddleIsRightOfIt)
{
    Edit->SetText("WWW");
    const int W = TextWidth("W");
    const int Left = Edit->TextRect().Left;
    const struct {
        int X;
        int Cursor;
    } Cases[]{{Left + W / 4, 1}, {Left + W * 3 / 4, 2}, {Left + W + W * 3 / 4, 3}, {Left + 10 * W, 4}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.X);
        SendMessageA(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(C.X, 5));
        SendMessageA(Edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(C.X, 5));
        EXPECT_EQ(Edit->CursorPos(), C.Cursor);
    }
}

// Positions are looked up in widths measured once per text and font: a new text, font
// or password character is measured again.
TEST_F(XcCustomEdit, AClickFollowsANewTextFontOrPasswordCharacter)
{
    const struct {
        const char* Text;
        int FontSize;
        char Password;
        const char* Measured;
    } Cases[]{{"iiiiWWWW", 8, '\0', "iiiiWWWW"}, {"WWWWiiii", 8, '\0', "WWWWiiii"},
              {"WWWWiiii", 14, '\0', "WWWWiiii"}, {"WWWWiiii", 14, '*', "********"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Text << " " << C.FontSize << " " << C.Password);
        Edit->Font()->SetSize(C.FontSize);
        Edit->SetText(C.Text);
        Edit->SetPasswordChar(C.Password);
        // One pixel past the end of the fifth measured character is left of the sixth one's
        // middle, so the cursor must land at 6; the widths come from the password characters once
        // one is set, which shows the edit measured again.
        const int X = Edit->TextRect().Left + TextWidth(std::string(C.Measured).substr(0, 5)) + 1;
        SendMessageA(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, 5));
        SendMessageA(Edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(X, 5));
        EXPECT_EQ(Edit->CursorPos(), 6);
    }
}

TEST_F(XcCustomEdit, TheSelectionBandCoversTheSelectedCharacters)
{
    Edit->SetHighlightBack(clRed);
    Edit->SetText("iiiWWWW");
    Edit->SetFocus();
    Pump();
    // The paint buffer exists once the edit has the focus; the selection is read back from its
    // pixels rather than from the screen.
    ASSERT_NE(Edit->PaintBuffer(), nullptr);
    Edit->SetText("WWWiiiWWW");
    // Start 3 with length 4 selects characters 3 to 6, "Wiii", so the band runs from the end of
    // "WW" to the end of "WWWiii".
    Edit->SetSelStart(3);
    Edit->SetSelLength(4);
    const int Left = Edit->TextRect().Left + TextWidth("WW");
    const int Right = Edit->TextRect().Left + TextWidth("WWWiii");
    // The last pixel row of the text line, kept inside the text area in case the line is taller
    // than the area.
    const int Y = std::min(Edit->TextRect().Top + Edit->GetTextHeight("Qp"), Edit->TextRect().Bottom) - 1;
    HDC Buffer = Edit->PaintBuffer()->Canvas()->Handle();
    const struct {
        int X;
        bool Band;
    } Cases[]{{Left - 2, false}, {Left + 1, true}, {Right - 2, true}, {Right + 2, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.X);
        EXPECT_EQ(GetPixel(Buffer, C.X, Y) == RGB(255, 0, 0), C.Band);
    }
}

TEST_F(XcCustomEdit, ASelectionPastTheTextIsClampedAndPaintsWithoutFailing)
{
    Edit->SetText("abc");
    Edit->SetFocus();
    Pump();
    ASSERT_FALSE(Edit->SelectionHidden());
    // A start past the end of "abc" is clamped to 4, the position after the last character, and
    // the length to 0, since nothing lies beyond it.
    EXPECT_NO_THROW({
        Edit->SetSelStart(10);
        Edit->SetSelLength(2);
        Edit->Repaint();
    });
    EXPECT_EQ(Edit->SelStart(), 4);
    EXPECT_EQ(Edit->SelLength(), 0);
    // From start 3 only one character is left, so a length of 2 is cut to 1 and the selected text
    // is "c".
    EXPECT_NO_THROW({
        Edit->SetSelStart(3);
        Edit->SetSelLength(2);
    });
    EXPECT_EQ(Edit->Edit().GetSelText(), "c");
}

TEST_F(XcCustomEdit, TheCaretComesBackWhenPaintingTheTextFails)
{
    auto* Failing = Place<TFailingPaintEdit>(Form, 150, 10, 120, 21, "Failing");
    Failing->SetText("abc");
    Failing->SetFocus();
    Pump();
    // The caret is checked to be shown before the failure, so that seeing it shown afterwards
    // means RepaintText put it back even though PaintExtra threw.
    ASSERT_TRUE(Failing->Caret()->Shown());
    Failing->Fail = true;
    EXPECT_THROW(Failing->RepaintText(-1), Exception);
    EXPECT_TRUE(Failing->Caret()->Shown());
}

TEST_F(XcCustomEdit, ARepaintAfterTheFocusLeftKeepsTheSystemBlinkTime)
{
    TBlinkTimeKept Kept;
    const unsigned Before = Kept.Value;
    Other->SetFocus();
    Pump();
    // The rate is picked to differ from the system's current one, 250 when the system has 200 and
    // 200 otherwise, so that a change of the system's value can be seen.
    Edit->Caret()->SetBlinkRate(static_cast<uint16_t>(Before == 200 ? 250 : 200));
    Edit->SetFocus();
    Pump();
    // While the edit is focused its own rate is the system's; losing the focus puts the earlier
    // one back.
    ASSERT_EQ(GetCaretBlinkTime(), Edit->Caret()->BlinkRate());
    Other->SetFocus();
    Pump();
    ASSERT_EQ(GetCaretBlinkTime(), Before);
    // The repaint triggered by the new text happens while Other has the focus and must not install
    // the edit's rate again.
    Edit->SetText("repainted");
    EXPECT_EQ(GetCaretBlinkTime(), Before);
}

TEST_F(XcCustomEdit, UpAndDownMoveAsLeftAndRight)
{
    Edit->SetText("abc");
    Edit->SetFocus();
    Pump();
    // From position 1, two Downs move right to 3 and one Up moves back left to 2, all three posted
    // before the single Pump.
    PostMessageA(Edit->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageA(Edit->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageA(Edit->Handle(), WM_KEYDOWN, VK_UP, 1);
    Pump();
    EXPECT_EQ(Edit->CursorPos(), 2);
}

TEST_F(XcCustomEdit, AnAddedSideButtonStandsAtTheRightEdgeAndGoesWithItsItem)
{
    const int Controls = Edit->ControlCount();
    const int Components = Edit->ComponentCount();
    TXcSpecialButton* Item = Edit->CustomButtons()->Add();
    Pump();
    TXcSpeedButton* Button = Item->Button();
    EXPECT_EQ(Button->Parent(), Edit);
    EXPECT_EQ(Button->Owner(), Edit);
    EXPECT_EQ(Edit->ControlCount(), Controls + 1);
    EXPECT_EQ(Button->Width(), 16);
    // The button stands one pixel right of the inner area, ends at the client area's right edge
    // and is as tall as the inner area.
    EXPECT_EQ(Button->Left(), Edit->InnerRect().Right + 1);
    EXPECT_EQ(Button->Left() + Button->Width(), Edit->ClientArea().Right);
    EXPECT_EQ(Button->Height(), Edit->InnerRect().Bottom - Edit->InnerRect().Top);
    // Deleting the item takes its button out of both the edit's controls and its components, so
    // both counts go back to what they were before Add.
    Edit->CustomButtons()->Delete(0);
    EXPECT_EQ(Edit->ControlCount(), Controls);
    EXPECT_EQ(Edit->ComponentCount(), Components);
}

TEST_F(XcCustomEdit, AssigningAButtonItemLeavesAllowAllUpAlone)
{
    TXcSpecialButton* Source = Edit->CustomButtons()->Add();
    TXcSpecialButton* Target = Other->CustomButtons()->Add();
    Source->SetCaption("x");
    Source->SetHint("tip");
    // AllowAllUp is set on the source so that a false on the target after Assign shows it was not
    // copied, while caption, hint and group index, also on the button, were.
    Source->SetAllowAllUp(true);
    Source->SetGroupIndex(2);
    Target->Assign(Source);
    EXPECT_EQ(Target->Caption(), "x");
    EXPECT_EQ(Target->Hint(), "tip");
    EXPECT_EQ(Target->GroupIndex(), 2);
    EXPECT_EQ(Target->Button()->GroupIndex(), 2);
    EXPECT_FALSE(Target->AllowAllUp());
}

TEST_F(XcCustomEdit, ASideButtonItemIsNamedByItsClassUntilItIsGivenAName)
{
    TXcSpecialButton* Item = Edit->CustomButtons()->Add();
    EXPECT_EQ(Item->DisplayName(), "TXcSpecialButton");
    Item->SetDisplayName("Calendar");
    EXPECT_EQ(Item->DisplayName(), "Calendar");
    TXcSpecialButton* Copy = Other->CustomButtons()->Add();
    Copy->Assign(Item);
    // Assign does not carry the display name over, so the copy still shows its class name.
    EXPECT_EQ(Copy->DisplayName(), "TXcSpecialButton");
}

TEST_F(XcCustomEdit, ASideButtonClickReachesTheItemFirstThenTheEdit)
{
    // A first item is added so the item under test sits at index 1, which shows the index handed
    // to both handlers is the item's own.
    Edit->CustomButtons()->Add();
    TXcSpecialButton* Item = Edit->CustomButtons()->Add();
    Pump();
    std::vector<std::string> Heard;
    Item->OnClick = [&](TObject* Sender, int Index) {
        EXPECT_EQ(Sender, Item);
        Heard.push_back("item " + std::to_string(Index));
    };
    Edit->OnCustomButtonClick = [&](TObject*, TXcSpeedButton* Button, int Index) {
        EXPECT_EQ(Button, Item->Button());
        Heard.push_back("edit " + std::to_string(Index));
    };
    const TPoint Inside{Item->Button()->Left() + 4, Item->Button()->Top() + 4};
    SendMessageA(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Inside.X, Inside.Y));
    SendMessageA(Edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(Inside.X, Inside.Y));
    // The item's handler runs before the edit's, and both are given index 1.
    EXPECT_EQ(Heard, (std::vector<std::string>{"item 1", "edit 1"}));
}

// A press on a side button that another window's capture, a slide off it or a focus change
// ended clicks nothing at its release, and leaves the next click to click at once.
TEST_F(XcCustomEdit, ASideButtonPressEndedWithoutItsReleaseClicksNothing)
{
    TXcSpecialButton* Item = Edit->CustomButtons()->Add();
    Pump();
    int Clicks = 0;
    Edit->OnCustomButtonClick = [&](TObject*, TXcSpeedButton*, int) { ++Clicks; };
    TXcSpeedButton* Button = Item->Button();
    const POINT OnButton{Button->Left() + 4, Button->Top() + 4};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        // The form is brought to the front for each case, since a case may leave another window in
        // front of it.
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Clicks = 0;
        // The second window ends the press by the chosen means; the point beside the edit is where
        // a slide off the button goes.
        Second.PressAndEnd(How, Edit->Handle(), OnButton, {Edit->Width() + 10, 10});
        EXPECT_EQ(Clicks, 0);
        EXPECT_NE(Button->State(), gbPressed);
        // One ordinary click afterwards must click at once, with no stale press swallowing it.
        ClickAt(Edit->Handle(), OnButton);
        EXPECT_EQ(Clicks, 1);
    }
}

// The item's font reaches the button when it changes; a new glyph, layout or caption
// effect leaves a button that follows the edit's font following it.
TEST_F(XcCustomEdit, ASideButtonFollowsTheEditsFontUntilItsOwnFontIsSet)
{
    // The edit's font is given a name distinct from the default so that a button still following
    // it can be told apart from one with a font of its own.
    Edit->Font()->SetName("Courier New");
    const struct {
        const char* Name;
        std::function<void(TXcSpecialButton*)> Change;
        bool ParentFont;
        const char* FontName;
    } Cases[]{
        {"glyph", [](TXcSpecialButton* Item) { Item->Glyph()->SetSize(8, 8); }, true, "Courier New"},
        {"layout", [](TXcSpecialButton* Item) { Item->Layout()->SetArrow(true); }, true, "Courier New"},
        {"caption effect", [](TXcSpecialButton* Item) { Item->FontFX()->SetAngle(90); }, true, "Courier New"},
        {"font", [](TXcSpecialButton* Item) { Item->Font()->SetName("Arial"); }, false, "Arial"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXcSpecialButton* Item = Edit->CustomButtons()->Add();
        C.Change(Item);
        EXPECT_EQ(Item->ParentFont(), C.ParentFont);
        // Only setting the item's font ends ParentFont; the button then carries that font's name.
        EXPECT_EQ(Item->Button()->Font()->Name(), C.FontName);
    }
}

TEST_F(XcCustomEdit, TheCaretOfAFocusedEditFollowsANewPasswordCharacter)
{
    Edit->SetText("WWWWWW");
    Edit->SetFocus();
    Pump();
    // The caret goes to the end first, so its place depends on the width of the whole shown text.
    PostMessageA(Edit->Handle(), WM_KEYDOWN, VK_END, 1);
    Pump();
    const struct {
        char Password;
        const char* Shown;
    } Cases[]{{'.', "......"}, {'\0', "WWWWWW"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Shown);
        // Cast to an unsigned byte so the character reaches the message as its code; '\0' turns
        // the password character off again.
        SendMessageA(Edit->Handle(), EM_SETPASSWORDCHAR, static_cast<uint8_t>(C.Password), 0);
        POINT Caret{};
        GetCaretPos(&Caret);
        // The caret moves at once to the end of the text as now shown, six dots or six W.
        EXPECT_EQ(Caret.x, Edit->TextRect().Left + TextWidth(C.Shown));
    }
}

// A text wider than the box starts at its left and scrolls whatever the alignment, so
// that each end of it can be brought into view.
TEST_F(XcCustomEdit, ATextWiderThanTheBoxScrollsToBothEndsWhateverTheAlignment)
{
    // Thirty W are wider than the 120-pixel edit, so every alignment has to scroll.
    Edit->SetText(std::string(30, 'W'));
    for (TAlignment Alignment : {taLeftJustify, taRightJustify, taCenter}) {
        SCOPED_TRACE(static_cast<int>(Alignment));
        Edit->SetAlignment(Alignment);
        Edit->SetFocus();
        Pump();
        // After End and then Home the caret stays inside the text area each time, so both ends of
        // the text can be scrolled into view.
        for (const uint16_t Key : {VK_END, VK_HOME}) {
            PostMessageA(Edit->Handle(), WM_KEYDOWN, Key, 1);
            Pump();
            POINT Caret{};
            GetCaretPos(&Caret);
            EXPECT_GE(Caret.x, Edit->TextRect().Left);
            EXPECT_LE(Caret.x, Edit->TextRect().Right + 1);
        }
        // After Home a click two pixels into the text area lands before the first character, which
        // shows the text starts at the left edge even when aligned right or centred.
        const int X = Edit->TextRect().Left + 2;
        SendMessageA(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, 5));
        SendMessageA(Edit->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(X, 5));
        EXPECT_EQ(Edit->CursorPos(), 1);
        // The focus is moved away so the next alignment begins with a fresh focus.
        Other->SetFocus();
        Pump();
    }
}

// A handler of a side button's click may delete that button's item.
TEST_F(XcCustomEdit, AClickHandlerMayDeleteItsOwnSideButton)
{
    const int Controls = Edit->ControlCount();
    const struct {
        const char* Name;
        bool FromTheEdit;
    } Cases[]{{"the item's handler", false}, {"the edit's handler", true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXcSpecialButton* Item = Edit->CustomButtons()->Add();
        Pump();
        int Clicks = 0;
        // Counts the call and deletes the item at the index handed to the handler, the item whose
        // button is being clicked.
        const auto DeleteIt = [&](int Index) {
            ++Clicks;
            Edit->CustomButtons()->Delete(Index);
        };
        if (C.FromTheEdit)
            Edit->OnCustomButtonClick = [&](TObject*, TXcSpeedButton*, int Index) { DeleteIt(Index); };
        else
            Item->OnClick = [&](TObject*, int Index) { DeleteIt(Index); };
        const LPARAM At = MAKELPARAM(Item->Button()->Left() + 4, Item->Button()->Top() + 4);
        SendMessageA(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
        SendMessageA(Edit->Handle(), WM_LBUTTONUP, 0, At);
        // After the deletion no item and no extra control is left.
        Pump();
        EXPECT_EQ(Clicks, 1);
        EXPECT_EQ(Edit->CustomButtons()->Count(), 0);
        EXPECT_EQ(Edit->ControlCount(), Controls);
        // A second click at the same spot reaches no button, so the count stays at 1.
        SendMessageA(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
        SendMessageA(Edit->Handle(), WM_LBUTTONUP, 0, At);
        EXPECT_EQ(Clicks, 1);
        // The edit's handler refers to locals of this round; it is cleared so no later click calls
        // into them.
        Edit->OnCustomButtonClick = nullptr;
    }
}

// A paint buffer kept after the focus left follows the edit's size, so the text of a
// widened edit is drawn across its whole width.
TEST_F(XcCustomEdit, AKeptPaintBufferFollowsAResize)
{
    // The buffer is kept when the focus leaves, so it still exists when the edit is resized
    // without the focus.
    Edit->SetFreeBufferOnExit(false);
    Edit->SetFocus();
    Pump();
    Other->SetFocus();
    Pump();
    // The edit grows from 120 to 250 wide and from 21 to 40 high; the buffer must take both new
    // sizes.
    Edit->SetBounds(10, 10, 250, 40);
    ASSERT_NE(Edit->PaintBuffer(), nullptr);
    EXPECT_EQ(Edit->PaintBuffer()->Width(), 250);
    EXPECT_EQ(Edit->PaintBuffer()->Height(), 40);
    Edit->SetText(std::string(40, 'W'));
    std::unique_ptr<TBitmap, TObjectDeleter> Bitmap(New<TBitmap>());
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Edit->Width(), Edit->Height());
    // The client area is printed into a 24-bit bitmap of the edit's size, so the pixels can be
    // counted without reading the screen.
    SendMessageA(Edit->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Bitmap->Canvas()->Handle()), PRF_CLIENT);
    int TextPixels = 0;
    // Only columns from 150 on are counted, beyond the old width of 120, so black pixels there
    // prove the text is drawn over the added width.
    for (int Y = Edit->TextRect().Top; Y < Edit->TextRect().Bottom; ++Y)
        for (int X = 150; X < Edit->TextRect().Right; ++X)
            TextPixels += GetPixel(Bitmap->Canvas()->Handle(), X, Y) == RGB(0, 0, 0);
    EXPECT_GT(TextPixels, 100);
}

// A picture caret follows the typing from the first focus on, whether the picture is
// used at its own size or tiled or stretched over the caret's size.
TEST_F(XcCustomEdit, APictureCaretFollowsTheTypingFromTheFirstFocus)
{
    std::unique_ptr<TBitmap, TObjectDeleter> Picture(New<TBitmap>());
    Picture->SetSize(2, 2);
    for (TXcCaretBitmap Mode : {cbBmpSize, cbTile, cbStretch}) {
        SCOPED_TRACE(int(Mode));
        // Each mode gets its own edit, 25 pixels below the last, so every one sees its first focus
        // with the picture caret already set up.
        auto* Pictured = Place<TXcCustomEdit>(Form, 150, 10 + 25 * int(Mode), 120, 21);
        Pictured->Caret()->SetBitmap(Picture.get());
        Pictured->Caret()->SetStyle(csBitmap);
        Pictured->Caret()->SetCaretBmpMode(Mode);
        Pictured->Caret()->SetWidth(3);
        Pictured->Caret()->SetHeight(12);
        Pictured->SetFocus();
        Pump();
        EXPECT_TRUE(Pictured->Caret()->Shown());
        SendMessageA(Pictured->Handle(), WM_CHAR, 'W', 1);
        SendMessageA(Pictured->Handle(), WM_CHAR, 'W', 1);
        ASSERT_EQ(Pictured->Text(), "WW");
        POINT Caret{};
        GetCaretPos(&Caret);
        Pictured->Canvas()->Font()->Assign(Pictured->Font());
        // After two typed W the caret stands at the width of "WW" from the left of the text area,
        // measured in the new edit's own font.
        EXPECT_EQ(Caret.x, Pictured->TextRect().Left + Pictured->Canvas()->TextWidth("WW"));
    }
}

// A font change makes the focused edit's caret again, for the new line height; the new
// caret must not stay hidden.
TEST_F(XcCustomEdit, TheCaretStaysInSightThroughAFontChangeWhileFocused)
{
    TBlinkTimeKept Kept;
    std::unique_ptr<TBitmap, TObjectDeleter> White(New<TBitmap>());
    White->SetSize(2, 2);
    White->Canvas()->Brush()->SetColor(clWhite);
    White->Canvas()->FillRect(Rect(0, 0, 2, 2));
    const struct {
        TXcCaretStyles Style;
        TXcCaretBitmap Mode;
    } Cases[] = {{csDefault, cbBmpSize}, {csBlock, cbBmpSize}, {csBitmap, cbTile}};
    // The caret inverts what it covers; a pixel clear of it shows the background.
    auto CaretInSight = [&] {
        POINT Caret{};
        GetCaretPos(&Caret);
        HDC DC = GetDC(Edit->Handle());
        // The pixel at the caret is compared with one 8 pixels to its right, clear of the 4-pixel
        // caret; they differ only while the caret is drawn.
        const bool Inverted = GetPixel(DC, Caret.x, Caret.y + 2) != GetPixel(DC, Caret.x + 8, Caret.y + 2);
        ReleaseDC(Edit->Handle(), DC);
        return Inverted;
    };
    int Size = 10;
    for (const auto& C : Cases) {
        SCOPED_TRACE(int(C.Style));
        // The focus leaves first, so the caret settings take effect when the focus comes back.
        Other->SetFocus();
        Pump();
        Edit->Caret()->SetStyle(C.Style);
        Edit->Caret()->SetCaretBmpMode(C.Mode);
        Edit->Caret()->SetBitmap(White.get());
        Edit->Caret()->SetWidth(4);
        // Blinking would take the caret out of sight now and then.
        Edit->Caret()->SetBlinkRate(60000);
        Edit->SetFocus();
        Pump();
        ASSERT_TRUE(CaretInSight());
        // Each case takes the font one point larger, 11, 12 and 13, so the line height, and with
        // it the caret, changes every time.
        Edit->Font()->SetSize(++Size);
        Pump();
        EXPECT_TRUE(Edit->Caret()->Shown());
        EXPECT_TRUE(CaretInSight());
    }
}

// A focused edit whose window is made again shows its caret in the new window, where it
// was, with the text and the selection it had; the focus never left, so nothing is told.
TEST_F(XcCustomEdit, AWindowMadeAgainWhileFocusedShowsTheCaretAndKeepsTheSelection)
{
    Edit->SetText("abcdef");
    Edit->SetFocus();
    Pump();
    Edit->SetSelStart(2);
    Edit->SetSelLength(3);
    Pump();
    POINT Before{};
    GetCaretPos(&Before);
    // The log records the focus events the edit reports while its window is made again.
    TFocusEventLog Log(Edit);
    // An empty result means no focus event was reported at all.
    EXPECT_EQ(RecreateWindow(Edit, true, Log), "");
    GUITHREADINFO Info{};
    Info.cbSize = sizeof Info;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &Info));
    // The thread's caret belongs to the new window, not to the one that was destroyed.
    EXPECT_EQ(Info.hwndCaret, Edit->Handle());
    EXPECT_TRUE(Edit->Caret()->Shown());
    POINT After{};
    GetCaretPos(&After);
    EXPECT_EQ(After.x, Before.x);
    EXPECT_EQ(After.y, Before.y);
    EXPECT_EQ(Edit->Text(), "abcdef");
    EXPECT_EQ(Edit->SelStart(), 2);
    EXPECT_EQ(Edit->SelLength(), 3);
}

// A new text (set in code or by a message, a selection replaced by a message, a completion
// filled in) and Enter moving the focus on run the caller's handlers (the change events, the
// edit's OnExit) halfway: one that frees the focused edit, or its form with it, is called
// once, and the edit is touched no more.
TEST_F(XcCustomEdit, AnEditFreedByTheHandlersOfANewTextOrOfEnterIsNotUsedAfterwards)
{
    enum TPath : uint8_t {
        ChangeOfANewText,
        ChangeAtOfANewText,
        ChangeOfATextSetByMessage,
        ChangeOfASelectionReplacedByMessage,
        ChangeOfACompletion,
        ExitOnEnter
    };
    const std::pair<const char*, TPath> Paths[]{{"OnChange of a new text", ChangeOfANewText},
                                                {"OnTextChangedAt of a new text", ChangeAtOfANewText},
                                                {"OnChange of a text set by WM_SETTEXT", ChangeOfATextSetByMessage},
                                                {"OnChange of a selection replaced by EM_REPLACESEL, not to be undone",
                                                 ChangeOfASelectionReplacedByMessage},
                                                {"OnChange of a completion filled in", ChangeOfACompletion},
                                                {"OnExit as Enter moves the focus on", ExitOnEnter}};
    // Every path is run twice, once with the handler freeing only the edit and once freeing its
    // form as well.
    for (const auto& [Name, Path] : Paths)
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message() << Name << (WithForm ? ", with its form" : ""));
            TForm* Owner = MakeForm(300, 100);
            auto* Doomed = Place<TXcCustomEdit>(Owner, 10, 10, 120, 21, "Doomed");
            // The second edit is there so that Enter has a control to move the focus on to.
            Place<TXcCustomEdit>(Owner, 10, 40, 120, 21, "Next");
            Owner->Show();
            Doomed->SetText("abc");
            // With TabOnEnter, Enter moves the focus on, which runs the edit's OnExit.
            Doomed->Edit().SetTabOnEnter(true);
            Doomed->SetFocus();
            Pump();
            // The window handle is kept, since the messages below must still be sent after Doomed
            // may no longer be usable.
            const HWND Window = Doomed->Handle();
            int Calls = 0;
            // The handler counts its calls in Calls; afterwards Doomed must be null and Calls
            // exactly 1.
            const auto Handler = CountedFreeingHandler(Calls, Doomed, Owner, WithForm);
            {
                // The watch spans only the call that runs the handler.
                TFreedMemoryWatch Watch;
                switch (Path) {
                case ChangeOfANewText:
                    Doomed->OnChange = Handler;
                    Doomed->SetText("new");
                    break;
                case ChangeAtOfANewText:
                    Doomed->OnTextChangedAt = Handler;
                    Doomed->SetText("new");
                    break;
                case ChangeOfATextSetByMessage:
                    Doomed->OnChange = Handler;
                    SendMessageA(Window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("new"));
                    break;
                case ChangeOfASelectionReplacedByMessage:
                    Doomed->OnChange = Handler;
                    SendMessageA(Window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("new"));
                    break;
                case ChangeOfACompletion:
                    Doomed->OnChange = Handler;
                    Doomed->CompleteText("abcdef", 3);
                    break;
                case ExitOnEnter:
                    Doomed->OnExit = Handler;
                    SendMessageA(Window, WM_KEYDOWN, VK_RETURN, 1);
                    break;
                }
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Doomed, nullptr);
            FreeAndNil(Owner);
        }
}
