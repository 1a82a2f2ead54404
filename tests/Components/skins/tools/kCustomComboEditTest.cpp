#include "Components/skins/tools/kComboEdit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/tools/kGlyphUtils.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinPaintFixture.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"
#include "tests/support/WindowRecreation.h"

namespace {
struct TComboOnForm {
    TComboOnForm()
    {
        CreateDefaultEditGlyphs();
        Form = MakeForm(300, 120);
        Combo = Place<TkComboEdit>(Form, 10, 10, 150, 21);
        Combo->OnButtonClick = [this](TObject*) { ++ButtonClicks; };
        Ok = Place<TButton>(Form, 10, 60, 75, 25);
        Ok->SetDefault(true);
        Ok->OnClick = [this](TObject*) { ++OkClicks; };
        Cancel = Place<TButton>(Form, 100, 60, 75, 25);
        Cancel->SetCancel(true);
        Cancel->OnClick = [this](TObject*) { ++CancelClicks; };
        Form->Show();
        Combo->SetFocus();
        Pump();
    }
    ~TComboOnForm()
    {
        Form->Free();
        FreeDefaultEditGlyphs();
    }
    TForm* Form;
    TkComboEdit* Combo;
    TButton* Ok;
    TButton* Cancel;
    int ButtonClicks = 0;
    int OkClicks = 0;
    int CancelClicks = 0;
};

// A combo edit that logs its button's presses and lends out its painting.
class TProbeComboEdit : public TkComboEdit {
    TARN_CLASS(TProbeComboEdit, TkComboEdit)
public:
    using TkComboEdit::TkComboEdit;
    using TkCustomComboEdit::PaintSkinned;
    std::vector<std::string> Presses;

protected:
    void ButtonMouseDown(TMouseButton, TShiftState, int, int) override { Presses.push_back("down"); }
    void ButtonMouseUp(TMouseButton, TShiftState, int, int) override { Presses.push_back("up"); }
};

void PutOnClipboard(HWND Owner, const std::string& Text)
{
    ASSERT_TRUE(OpenClipboard(Owner));
    EmptyClipboard();
    HGLOBAL Data = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
    std::memcpy(GlobalLock(Data), Text.c_str(), Text.size() + 1);
    GlobalUnlock(Data);
    SetClipboardData(CF_TEXT, Data);
    CloseClipboard();
}
}

TEST(kCustomComboEdit, ACodeMadeComboEditShowsTheEllipsisButton)
{
    TComboOnForm Fixture;
    TkComboEdit* Combo = Fixture.Combo;
    EXPECT_EQ(Combo->SkinData()->ControlKind, ckComboEdit);
    EXPECT_EQ(Combo->SkinData()->SkinSection(), "EDIT");
    EXPECT_EQ(Combo->Button()->SkinData()->SkinSection(), "SPEEDBUTTON_SMALL");
    // The pointer fades the button; a press shows at once.
    EXPECT_EQ(Combo->Button()->AnimatEvents(), (TskAnimatEvents{aeMouseEnter, aeMouseLeave}));
    EXPECT_EQ(Combo->ClickKey(), 32808);
    EXPECT_EQ(Combo->DropDownWidth(), 197);
    EXPECT_EQ(Combo->DefaultGlyphIndex(), 3);
    EXPECT_EQ(Combo->Height(), 21);
    EXPECT_TRUE(Combo->DirectInput());
    EXPECT_FALSE(Combo->ReadOnly());
    // Cells of the default glyphs, 16 wide, in a button 18 wide at the right edge.
    EXPECT_EQ(Combo->Button()->GlyphWidth(), 16);
    EXPECT_EQ(Combo->Button()->GlyphCount(), 3);
    EXPECT_EQ(Combo->Button()->Width(), 18);
    EXPECT_EQ(Combo->Button()->Left() + Combo->Button()->Width(), Combo->ClientWidth());
    // The text stops left of the button; without the button it takes the whole width.
    RECT R{};
    SendMessageA(Combo->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
    EXPECT_LE(R.right, Combo->ClientWidth() - 18);
    Combo->SetShowButton(false);
    EXPECT_FALSE(Combo->Button()->Visible());
    SendMessageA(Combo->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&R));
    EXPECT_GT(R.right, Combo->ClientWidth() - 18);
}

TEST(kCustomComboEdit, AltDownClicksTheButtonUnlessReadOnly)
{
    struct TCase {
        bool ReadOnly;
        bool DirectInput;
        int Clicks;
        bool Typed;
    };
    const TCase Cases[] = {
        {false, true, 1, true},
        {false, false, 1, false},
        {true, true, 0, false},
        {true, false, 0, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << "read-only " << C.ReadOnly << " direct input " << C.DirectInput);
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        Combo->SetReadOnly(C.ReadOnly);
        Combo->SetDirectInput(C.DirectInput);
        PressAltKey(Combo->Handle(), VK_DOWN);
        EXPECT_EQ(Fixture.ButtonClicks, C.Clicks);
        // A click on the button does the same.
        Click(Combo->Handle(), Combo->ClientWidth() - 6, 8);
        EXPECT_EQ(Fixture.ButtonClicks, 2 * C.Clicks);
        TypeText(Combo->Handle(), "ab");
        EXPECT_EQ(Combo->Text(), C.Typed ? "ab" : "");
    }
}

// The button is one of the edit's children, freed with them before the edit itself: nothing
// of it is touched afterwards.
TEST(kCustomComboEdit, AFreedComboEditLeavesNothingOfItsButtonInUse)
{
    TComboOnForm Fixture;
    TFreedMemoryWatch Watch;
    FreeAndNil(Fixture.Combo);
}

// The button's click (by the mouse or its key), the key's event, the form's default and
// cancel buttons that Enter and Escape click, the edit's own press, the focus's events and the
// drop-down's hiding when another control cancels the mode or takes the focus are the caller's
// code: a handler may free the combo edit, which is then touched no more.
TEST(kCustomComboEdit, AComboEditFreedByItsOwnOrItsDropDownsHandlersIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t {
        ByClick,
        ByClickKey,
        ByKey,
        ByEnter,
        ByEscape,
        ByPress,
        ByFocusCame,
        ByFocusLeft,
        ByDropDownCancelled,
        ByDropDownLosingTheFocus
    };
    const std::pair<const char*, TFreedBy> Cases[] = {
        {"the button's click", ByClick},
        {"the button's key", ByClickKey},
        {"the key's event", ByKey},
        {"the form's default button", ByEnter},
        {"the form's cancel button", ByEscape},
        {"the edit's press", ByPress},
        {"the focus coming", ByFocusCame},
        {"the focus leaving", ByFocusLeft},
        {"the drop-down hidden as the mode is cancelled", ByDropDownCancelled},
        {"the drop-down hidden as the focus moves", ByDropDownLosingTheFocus},
    };
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        HWND Wnd = Combo->Handle();
        const int ButtonX = Combo->ClientWidth() - 6;
        if (FreedBy == ByFocusCame) {
            Fixture.Ok->SetFocus();
            Pump();
        }
        const bool DropsDown = FreedBy == ByDropDownCancelled || FreedBy == ByDropDownLosingTheFocus;
        TForm* Drop = DropsDown ? MakeForm(100, 60) : nullptr;
        if (Drop) {
            Drop->SetBorderStyle(bsNone);
            Combo->SetDropDownControl(Drop);
            Combo->ButtonClick();
            ASSERT_TRUE(Combo->IsDroppedDown());
        }
        {
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ByKey: Combo->OnKeyDown = FreeingHandler(Combo); break;
            case ByPress: Combo->OnMouseDown = FreeingHandler(Combo); break;
            case ByFocusCame: Combo->OnEnter = FreeingHandler(Combo); break;
            case ByFocusLeft: Combo->OnExit = FreeingHandler(Combo); break;
            case ByDropDownCancelled:
            case ByDropDownLosingTheFocus: Drop->OnHide = FreeingHandler(Combo); break;
            case ByEnter: Fixture.Ok->OnClick = FreeingHandler(Combo); break;
            case ByEscape: Fixture.Cancel->OnClick = FreeingHandler(Combo); break;
            default: Combo->OnButtonClick = FreeingHandler(Combo); break;
            }
            if (FreedBy == ByClick)
                Click(Wnd, ButtonX, 8);
            else if (FreedBy == ByPress)
                Click(Wnd, 10, 8);
            else if (FreedBy == ByFocusCame)
                SetFocus(Wnd);
            else if (FreedBy == ByFocusLeft)
                SetFocus(Fixture.Ok->Handle());
            else if (DropsDown)
                Combo->Perform(FreedBy == ByDropDownCancelled ? CM_CANCELMODE : CM_FOCUSCHANGED, 0,
                               reinterpret_cast<LPARAM>(Fixture.Ok));
            else if (FreedBy == ByEnter || FreedBy == ByEscape)
                SendMessageA(Wnd, WM_CHAR, FreedBy == ByEnter ? '\r' : 27, 1);
            else
                PressAltKey(Wnd, VK_DOWN);
        }
        EXPECT_EQ(Combo, nullptr);
        if (Drop)
            Drop->Free();
    }
}

// The drop-down is the caller's and not owned: once the caller frees it, the edit forgets it;
// the mode cancelled, the focus moving on and the button clicked again touch it no more,
// whether it was freed open or closed.
TEST(kCustomComboEdit, ADropDownTheCallerFreesIsNotUsedAfterwards)
{
    enum TThen : uint8_t { ModeCancelled, FocusMoved, ButtonClicked };
    struct TCase {
        const char* Name;
        bool Open;
        TThen Then;
    };
    const TCase Cases[] = {
        {"freed open, the mode cancelled", true, ModeCancelled},
        {"freed open, the focus moved on", true, FocusMoved},
        {"freed open, the button clicked", true, ButtonClicked},
        {"freed closed, the button clicked", false, ButtonClicked},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        TForm* Drop = MakeForm(100, 60);
        Drop->SetBorderStyle(bsNone);
        Combo->SetDropDownControl(Drop);
        if (C.Open) {
            Combo->ButtonClick();
            ASSERT_TRUE(Combo->IsDroppedDown());
        }
        {
            TFreedMemoryWatch Watch;
            Drop->Free();
            switch (C.Then) {
            case ModeCancelled: Combo->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Fixture.Ok)); break;
            case FocusMoved: Fixture.Ok->SetFocus(); break;
            case ButtonClicked: Combo->ButtonClick(); break;
            }
            Pump();
        }
        EXPECT_EQ(Combo->DropDownControl(), nullptr);
        EXPECT_FALSE(Combo->IsDroppedDown());
    }
}

TEST(kCustomComboEdit, EnterIsConsumedAfterTheFormsDialogKeyAndEscapeIsNot)
{
    TComboOnForm Fixture;
    TkComboEdit* Combo = Fixture.Combo;
    std::string KeysAfter;
    Combo->OnKeyPress = [&KeysAfter](TObject*, char& Key) { KeysAfter += Key; };
    TypeText(Combo->Handle(), "x");
    PostMessageA(Combo->Handle(), WM_CHAR, '\r', 1);
    Pump();
    EXPECT_EQ(Fixture.OkClicks, 1);
    EXPECT_EQ(Combo->Text(), "x");
    PostMessageA(Combo->Handle(), WM_CHAR, 27, 1);
    Pump();
    EXPECT_EQ(Fixture.CancelClicks, 1);
    EXPECT_EQ(Combo->Text(), "x");
    EXPECT_EQ(KeysAfter, std::string("x\r\x1b"));
}

// The line break of Ctrl+Enter, as the key and as its character, is not typed into the
// one-line field.
TEST(kCustomComboEdit, CtrlEnterTypesNoLineBreak)
{
    TComboOnForm Fixture;
    TkComboEdit* Combo = Fixture.Combo;
    HWND Wnd = Combo->Handle();
    ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
    Combo->SetFocus();
    const std::function<void()> Breaks[] = {
        [Wnd] { TypeText(Wnd, "\n"); },
        [] { PressKey(VK_RETURN, {VK_CONTROL}); },
    };
    for (const auto& Break : Breaks) {
        Combo->SetText("");
        TypeText(Wnd, "ab");
        Break();
        Pump();
        TypeText(Wnd, "cd");
        EXPECT_EQ(Combo->Text(), "abcd");
        EXPECT_EQ(SendMessageA(Wnd, EM_GETLINECOUNT, 0, 0), 1);
    }
}

TEST(kCustomComboEdit, PastedTextStopsAtItsFirstLineBreak)
{
    struct TCase {
        bool ReadOnly;
        bool DirectInput;
        const char* Text;
    };
    const TCase Cases[] = {
        {false, true, "first"},
        {false, false, ""},
        {true, true, ""},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << "read-only " << C.ReadOnly << " direct input " << C.DirectInput);
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        Combo->SetReadOnly(C.ReadOnly);
        Combo->SetDirectInput(C.DirectInput);
        // The message, and the keys as a person presses them.
        const std::function<void()> Pastes[] = {
            [Combo] { SendMessageA(Combo->Handle(), WM_PASTE, 0, 0); },
            [] { PressKey('V', {VK_CONTROL}); },
            [] { PressKey(VK_INSERT, {VK_SHIFT}); },
        };
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        for (const auto& Paste : Pastes) {
            Combo->SetText("");
            PutOnClipboard(Fixture.Form->Handle(), "first\r\nsecond");
            Paste();
            Pump();
            EXPECT_EQ(Combo->Text(), C.Text);
        }
        // Cutting follows the same rule.
        Combo->SetText("cut me");
        SendMessageA(Combo->Handle(), EM_SETSEL, 0, -1);
        SendMessageA(Combo->Handle(), WM_CUT, 0, 0);
        EXPECT_EQ(Combo->Text(), C.Text == std::string("first") ? "" : "cut me");
    }
}

// With an edit mask the mask edit changes the text itself, not the platform's edit: its
// typing, Delete, Backspace and WM_CLEAR follow ReadOnly and DirectInput too.
TEST(kCustomComboEdit, AMaskedComboEditChangesItsTextOnlyWithDirectInputAndNotReadOnly)
{
    struct TCase {
        bool ReadOnly;
        bool DirectInput;
        bool Changes;
    };
    const TCase Cases[] = {
        {false, true, true},
        {false, false, false},
        {true, true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << "read-only " << C.ReadOnly << " direct input " << C.DirectInput);
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        HWND Wnd = Combo->Handle();
        Combo->SetEditMask("999;1;_");
        Combo->SetReadOnly(C.ReadOnly);
        Combo->SetDirectInput(C.DirectInput);
        const std::pair<const char*, std::function<void()>> Edits[] = {
            {"typed", [Wnd] { TypeText(Wnd, "4"); }},
            {"Delete", [Wnd] { PressKey(Wnd, VK_DELETE); }},
            {"Backspace", [Wnd] { TypeText(Wnd, "\b"); }},
            {"WM_CLEAR", [Wnd] { SendMessageA(Wnd, WM_CLEAR, 0, 0); }},
        };
        for (const auto& [Name, Edit] : Edits) {
            SCOPED_TRACE(Name);
            Combo->SetText("123");
            SendMessageA(Wnd, EM_SETSEL, 1, 2);
            Edit();
            EXPECT_EQ(Combo->Text() != "123", C.Changes) << Combo->Text();
        }
        // The button still works without direct input.
        PressAltKey(Wnd, VK_DOWN);
        EXPECT_EQ(Fixture.ButtonClicks, C.ReadOnly ? 0 : 1);
    }
}

TEST(kCustomComboEdit, TheDropDownStaysInsideTheDesktop)
{
    struct TCase {
        const char* Name;
        TPoint Origin;
        int Alignment;
        TRect Desktop;
        TPoint Place;
    };
    const TSize Edit{150, 21};
    const TSize Drop{197, 120};
    const TCase Cases[] = {
        {"below, right edges aligned", {300, 100}, 0, {0, 0, 1024, 768}, {253, 121}},
        {"below, left edges aligned", {300, 100}, 1, {0, 0, 1024, 768}, {300, 121}},
        {"above at the bottom", {300, 700}, 0, {0, 0, 1024, 768}, {253, 580}},
        {"right-aligned past the left edge", {10, 100}, 0, {0, 0, 1024, 768}, {10, 121}},
        {"left-aligned past the right edge", {900, 100}, 1, {0, 0, 1024, 768}, {827, 121}},
        {"monitor left of the main one", {-1000, 100}, 0, {-1280, 0, 1024, 768}, {-1047, 121}},
        {"held at a negative left edge", {-1300, 100}, 0, {-1280, 0, 1024, 768}, {-1280, 121}},
        {"held at a negative top edge", {300, -900}, 0, {0, -1000, 1024, 768}, {253, -879}},
        {"too tall either way", {300, 50}, 0, {0, 0, 1024, 160}, {253, 0}},
        {"wider than a narrow desktop", {0, 100}, 1, {0, 0, 180, 768}, {0, 121}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TPoint P = DropDownPlace(C.Origin, Edit, Drop, C.Alignment, C.Desktop);
        EXPECT_EQ(P.X, C.Place.X);
        EXPECT_EQ(P.Y, C.Place.Y);
    }
}

TEST(kCustomComboEdit, TheDropDownOpensRightBelowTheEditsEdge)
{
    TComboOnForm Fixture;
    TkComboEdit* Combo = Fixture.Combo;
    TForm* Drop = MakeForm(100, 60);
    Drop->SetBorderStyle(bsNone);
    Combo->SetDropDownControl(Drop);
    for (uint8_t Alignment : {0, 1}) {
        SCOPED_TRACE(int(Alignment));
        Combo->SetDropDownAlignment(Alignment);
        Combo->ButtonClick();
        ASSERT_TRUE(Combo->IsDroppedDown());
        RECT Edit{};
        RECT Shown{};
        GetWindowRect(Combo->Handle(), &Edit);
        GetWindowRect(Drop->Handle(), &Shown);
        EXPECT_EQ(Shown.top, Edit.bottom);
        if (Alignment == 0)
            EXPECT_EQ(Shown.right, Edit.right) << "right edges aligned";
        else
            EXPECT_EQ(Shown.left, Edit.left) << "left edges aligned";
        Combo->CloseUp();
        Pump();
    }
    Drop->Free();
}

TEST(kCustomComboEdit, TheButtonsPressesReachTheEdit)
{
    CreateDefaultEditGlyphs();
    TForm* Form = MakeForm(300, 120);
    auto* Combo = Place<TProbeComboEdit>(Form, 10, 10, 150, 21);
    Form->Show();
    Pump();
    Click(Combo->Handle(), Combo->ClientWidth() - 6, 8);
    EXPECT_EQ(Combo->Presses, (std::vector<std::string>{"down", "up"}));
    Click(Combo->Handle(), 6, 8);
    EXPECT_EQ(Combo->Presses.size(), 2u) << "a press on the text is not the button's";
    Form->Free();
    FreeDefaultEditGlyphs();
}

// With the real pointer: a press on the button that another window's capture, a slide off
// the edit or a focus change ended clicks nothing and shows unpressed; the next click clicks.
TEST(kCustomComboEdit, AButtonPressEndedWithoutItsReleaseByTheRealPointerClicksNothing)
{
    TComboOnForm Fixture;
    TkComboEdit* Combo = Fixture.Combo;
    const POINT OnButton{Combo->ClientWidth() - 6, 8};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        Fixture.ButtonClicks = 0;
        Second.PressAndEnd(How, Combo->Handle(), OnButton, {OnButton.x, 40});
        EXPECT_EQ(Fixture.ButtonClicks, 0);
        EXPECT_EQ(Combo->Button()->State(), bsUp);
        ClickAt(Combo->Handle(), OnButton);
        EXPECT_EQ(Fixture.ButtonClicks, 1);
    }
}

TEST(kCustomComboEdit, WithoutASkinItsPaintingCopiesTheInsideOfItsImage)
{
    CreateDefaultEditGlyphs();
    TForm* Form = MakeForm(300, 120);
    auto* Combo = Place<TProbeComboEdit>(Form, 10, 10, 150, 21);
    Combo->SetColor(clYellow);
    Form->Show();
    Pump();
    ASSERT_FALSE(Combo->SkinData()->Skinned());
    std::unique_ptr<TBitmap, TObjectDeleter> Target(New<TBitmap>());
    Target->SetSize(Combo->Width(), Combo->Height());
    Target->Canvas()->Brush()->SetColor(clRed);
    Target->Canvas()->FillRect(Rect(0, 0, Combo->Width(), Combo->Height()));
    Combo->PaintSkinned(Target->Canvas()->Handle());
    EXPECT_EQ(Target->Canvas()->Pixels(1, 1), clRed) << "the frame is left to the platform";
    EXPECT_EQ(Target->Canvas()->Pixels(4, Combo->Height() / 2), clYellow);
    Form->Free();
    FreeDefaultEditGlyphs();
}

TEST(kCustomComboEdit, ItsDisabledKindIsTheSkinnedLooksOne)
{
    TComboOnForm Fixture;
    TkCustomComboEdit* Combo = Fixture.Combo;
    EXPECT_EQ(Combo->DisabledKind(), TkDisabledKind{dkBlended});
    Combo->SetDisabledKind(TkDisabledKind{dkGrayed});
    EXPECT_EQ(static_cast<TkMaskEdit*>(Combo)->DisabledKind(), TkDisabledKind{dkGrayed});
}

TEST(kCustomComboEdit, GlyphModeImagesReplaceTheDefaultGlyphs)
{
    TComboOnForm Fixture;
    TkComboEdit* Combo = Fixture.Combo;
    auto* Images = New<TImageList>(Fixture.Form);
    Images->SetSize(20, 12);
    TBitmapPtr Strip(New<TBitmap>());
    Strip->SetSize(40, 12);
    Images->Add(Strip.get(), nullptr);
    Combo->GlyphMode()->SetImages(Images);
    // Without a usable index the default glyphs stay.
    EXPECT_EQ(Combo->Button()->GlyphWidth(), 16);
    Combo->GlyphMode()->SetImageIndex(1);
    EXPECT_EQ(Combo->Button()->GlyphWidth(), 20);
    EXPECT_EQ(Combo->Button()->Width(), 22);
    EXPECT_EQ(Combo->Button()->GlyphCount(), 1);
    // Blend, Grayed and Hint live in the button.
    Combo->GlyphMode()->SetBlend(40);
    Combo->GlyphMode()->SetGrayed(true);
    Combo->GlyphMode()->SetHint("Browse");
    EXPECT_EQ(Combo->Button()->Blend(), 40);
    EXPECT_TRUE(Combo->Button()->Grayed());
    EXPECT_EQ(Combo->Button()->Hint(), "Browse");
    EXPECT_EQ(Combo->GlyphMode()->Hint(), "Browse");
    Images->Free();
    EXPECT_EQ(Combo->GlyphMode()->Images(), nullptr);
    EXPECT_EQ(Combo->Button()->GlyphWidth(), 16);
}

TEST(kCustomComboEdit, AnswersTheSkinCommandsOnItsPlainPath)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        EXPECT_EQ(SendCommand(Combo, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(SendCommand(Combo, SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        EXPECT_EQ(SendCommand(Combo, SMC_GETUPDATING, C.Param), 0);
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH}) {
            // Its own manager's broadcasts reach the button too.
            Combo->Button()->SkinData()->BGChanged = false;
            SendCommand(Combo, Command, C.Param);
            EXPECT_EQ(Combo->Button()->SkinData()->BGChanged, C.Own) << Command;
        }
        EXPECT_FALSE(Combo->SkinData()->Skinned());
    }
}

// While a form's animation runs, the skinned edit's button paints into the animation's picture
// and nowhere else.
TEST(kCustomComboEdit, WhileAFormAnimationRunsItsButtonPaintsOnlyIntoTheAnimationsPicture)
{
    skinlook::TSkinnedLook Skin;
    TComboOnForm Fixture;
    TkEditButton* Button = Fixture.Combo->Button();
    ASSERT_TRUE(Fixture.Combo->SkinData()->Skinned());
    const int W = Button->Width();
    const int H = Button->Height();
    skinfixture::TBmpHolder Animation(skinfixture::FilledBmp(W, H, clRed));
    skinfixture::TBmpHolder Elsewhere(skinfixture::FilledBmp(W, H, clRed));
    FormAnimationRunning = true;
    FormAnimationDC = Animation->Canvas()->Handle();
    Button->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Elsewhere->Canvas()->Handle()), 0);
    Button->Perform(WM_PAINT, reinterpret_cast<WPARAM>(Animation->Canvas()->Handle()), 0);
    FormAnimationRunning = false;
    FormAnimationDC = nullptr;
    const auto Red = [W, H](TBitmap* Picture) {
        return CountPixels(Picture, {0, 0, W, H}, [](TColor C) { return C == clRed; });
    };
    EXPECT_EQ(Red(Elsewhere.get()), W * H);
    EXPECT_EQ(Red(Animation.get()), 0);
}

TEST(kCustomComboEdit, TheTestSkinShowsTheEditsSectionUnderItsButton)
{
    skinlook::TSkinnedLook Skin;
    TComboOnForm Fixture;
    TkComboEdit* Combo = Fixture.Combo;
    Combo->SkinData()->SetSkinSection("LOOKEDIT");
    ASSERT_TRUE(Combo->SkinData()->Skinned());
    Place<TButton>(Fixture.Form, 200, 60, 60, 25)->SetFocus();
    Pump();
    const int Middle = Combo->Height() / 2;
    EXPECT_EQ(skinlook::WindowPixel(Combo, 1, Middle), skinlook::BorderOfState(0));
    EXPECT_EQ(skinlook::WindowPixel(Combo, 30, Middle), TColor(0x111111));
    // The button shows the edit's image beside its glyph, which starts one pixel in.
    EXPECT_EQ(skinlook::WindowPixel(Combo, Combo->Button()->Left() + 2, Middle), TColor(0x111111));
    EXPECT_NE(skinlook::WindowPixel(Combo, Combo->Button()->Left() + 2 + Combo->Button()->Width() / 2, 3),
              TColor(0x111111));
    // Focused: the frame of the active state around the platform edit.
    Combo->SetFocus();
    Pump();
    EXPECT_EQ(skinlook::WindowPixel(Combo, 1, Middle), skinlook::BorderOfState(1));

    Skin.Remove();
    EXPECT_FALSE(Combo->SkinData()->Skinned());
    EXPECT_EQ(skinlook::WindowPixel(Combo, 30, Middle), ColorToRGB(clWindow));
}

TEST(kCustomComboEdit, ARealPointerShowsTheHotLookOnlyWhileItRestsOnTheEditOrItsButton)
{
    skinlook::TSkinnedLook Skin;
    struct TCase {
        const char* Over;
        bool OnButton;
    };
    for (const TCase& C : {TCase{"the text", false}, TCase{"the button", true}}) {
        SCOPED_TRACE(C.Over);
        RestAway();
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        Combo->SkinData()->SetSkinSection("LOOKEDIT");
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        Place<TButton>(Fixture.Form, 200, 60, 60, 25)->SetFocus();
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        PumpWhatWaits();
        const std::vector<uint32_t> Plain = ShownImage(Combo);
        TControl* Target = C.OnButton ? static_cast<TControl*>(Combo->Button()) : Combo;
        RestOn(Target, {Target->Width() / 2, Target->Height() / 2});
        EXPECT_TRUE(C.OnButton ? Combo->Button()->SkinData()->MouseAbove : Combo->SkinData()->ControlIsActive());
        // The button fades to its hot look; the edit's own shows at once.
        EXPECT_TRUE(IdleUntil([&] { return ShowsItsCurrentLook(Combo); }, 3000));
        if (!C.OnButton) {
            EXPECT_NE(ShownImage(Combo), Plain);
        }
        RestAway();
        EXPECT_FALSE(Combo->SkinData()->ControlIsActive());
        EXPECT_FALSE(Combo->Button()->SkinData()->MouseAbove);
        EXPECT_TRUE(IdleUntil([&] { return ShownImage(Combo) == Plain; }, 3000));
    }
}

TEST(kCustomComboEdit, WithoutABorderItsEdgesStillComeFromItsImageWhileFocused)
{
    skinlook::TSkinnedLook Skin;
    TComboOnForm Fixture;
    TkComboEdit* Combo = Fixture.Combo;
    Combo->SkinData()->SetSkinSection("LOOKEDIT");
    Combo->SetBorderStyle(bsNone);
    Combo->SetFocus();
    Pump();
    ASSERT_TRUE(Combo->SkinData()->ControlIsActive());
    // The hot colour of the section on the two outer columns, over what the platform paints.
    const int Middle = Combo->Height() / 2;
    EXPECT_EQ(skinlook::WindowPixel(Combo, 0, Middle), TColor(0x222222));
    EXPECT_EQ(skinlook::WindowPixel(Combo, 1, Middle), TColor(0x222222));
}

namespace {
// Three items; records each activation as "+i" or "-i".
struct TItemHolder final : TkItemListHolder {
    bool ItemsLoading() const override { return Loading; }
    int StoredItemIndex() const override { return Index; }
    void StoreItemIndex(int Value) override { Index = Value; }
    int ItemCount() const override { return 3; }
    void ActivateItem(int Item, bool Active) override { Calls += (Active ? "+" : "-") + std::to_string(Item); }

    bool Loading = false;
    int Index = -1;
    std::string Calls;
};
}  // namespace

TEST(SelectListItem, TheOldItemIsDeactivatedAndTheNewOneActivatedUnlessTheControlLoads)
{
    const struct {
        bool Loading;
        int Old;
        int Index;
        int Stored;
        const char* Calls;
    } Cases[] = {
        {false, -1, 1, 1, "+1"}, {false, 0, 2, 2, "-0+2"}, {false, 2, -1, -1, "-2"},
        {false, 1, 1, 1, ""},    {false, 0, 7, 2, "-0+2"}, {false, 1, -5, -1, "-1"},
        {false, 2, 9, 2, ""},    {false, 5, 0, 0, "+0"},   {true, 0, 7, 7, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Loading << " " << Case.Old << " -> " << Case.Index);
        TItemHolder Holder;
        Holder.Loading = Case.Loading;
        Holder.Index = Case.Old;
        SelectListItem(Holder, Case.Index);
        EXPECT_EQ(Holder.Index, Case.Stored);
        EXPECT_EQ(Holder.Calls, Case.Calls);
    }
}

// The image shows the text where the platform's edit shows it while the combo edit is
// focused or hot, for each alignment in either reading order, so it does not jump as the
// state changes.
// A password shows as its characters in every state: the platform's edit that shows it
// while focused masks it too.
TEST(kCustomComboEdit, TheTextStaysInItsPlaceUnfocusedHotAndFocused)
{
    skinlook::TSkinnedLook Skin;
    struct TCase {
        const char* Name;
        TBiDiMode BiDiMode;
        TAlignment Alignment;
        char PasswordChar;
    };
    const TCase Cases[] = {
        {"left", bdLeftToRight, taLeftJustify, 0},          {"right", bdLeftToRight, taRightJustify, 0},
        {"right to left", bdRightToLeft, taLeftJustify, 0}, {"right to left, right", bdRightToLeft, taRightJustify, 0},
        {"password", bdLeftToRight, taLeftJustify, '*'},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        auto* Other = Place<TButton>(Fixture.Form, 200, 60, 60, 25);
        Combo->SetColor(clWhite);
        Combo->Font()->SetColor(clBlack);
        Combo->SetText("2 seconds");
        Combo->SetAlignment(C.Alignment);
        Combo->SetBiDiMode(C.BiDiMode);
        Combo->RecreateWnd();
        Combo->SetPasswordChar(C.PasswordChar);
        Other->SetFocus();
        Pump();
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        const TRect Inside{3, 3, Combo->Button()->Left(), Combo->Height() - 3};
        const auto Shown = [&] { return InkBoundsOf(ScreenImage(Combo->Handle()).get(), Inside); };
        const TInkBounds Unfocused = Shown();
        Combo->Perform(CM_MOUSEENTER, 0, 0);
        const TInkBounds Hot = Shown();
        Combo->Perform(CM_MOUSELEAVE, 0, 0);
        Combo->SetFocus();
        Combo->SetSelLength(0);
        HideCaret(Combo->Handle());
        const TInkBounds Focused = Shown();
        ShowCaret(Combo->Handle());
        ASSERT_GT(Focused.Count, 10);
        EXPECT_EQ(SendMessageA(Combo->Handle(), EM_GETPASSWORDCHAR, 0, 0), uint8_t(C.PasswordChar));
        for (const TInkBounds& Ink : {Unfocused, Hot}) {
            EXPECT_EQ(Ink.Left, Focused.Left);
            EXPECT_EQ(Ink.Right, Focused.Right);
            EXPECT_EQ(Ink.Top, Focused.Top);
        }
    }
}

// The edit lays a tab out to its own stops, which lie further apart than a tab the text
// writer expands by the font's average width: the image lays each piece after a tab where the
// edit shows it, so the text stands still as the edit goes hot, however it is aligned, in
// either reading order, with the button at the right or (on a mirrored form) at the left, as
// a text without tabs does; a password shows a character for the tab in every state, where
// the edit shows it. Each print shows what the screen does.
TEST(kCustomComboEdit, ATextWithTabsStandsStillAsTheEditGoesHot)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        TBiDiMode BiDiMode;
        bool Mirrored;
        char PasswordChar;
    };
    const TCase Cases[] = {
        {"left", taLeftJustify, bdLeftToRight, false, 0},
        {"right", taRightJustify, bdLeftToRight, false, 0},
        {"centred", taCenter, bdLeftToRight, false, 0},
        {"right to left", taLeftJustify, bdRightToLeft, false, 0},
        {"right to left, right", taRightJustify, bdRightToLeft, false, 0},
        {"right to left, centred", taCenter, bdRightToLeft, false, 0},
        {"mirrored", taLeftJustify, bdLeftToRight, true, 0},
        {"mirrored, right", taRightJustify, bdLeftToRight, true, 0},
        {"mirrored, centred", taCenter, bdLeftToRight, true, 0},
        {"mirrored, right to left", taLeftJustify, bdRightToLeft, true, 0},
        {"mirrored, right to left, right", taRightJustify, bdRightToLeft, true, 0},
        {"mirrored, right to left, centred", taCenter, bdRightToLeft, true, 0},
        {"password", taLeftJustify, bdLeftToRight, false, '*'},
        {"password, right", taRightJustify, bdLeftToRight, false, '*'},
        {"password, centred", taCenter, bdLeftToRight, false, '*'},
        {"password, right to left, right", taRightJustify, bdRightToLeft, false, '*'},
        {"password, mirrored", taLeftJustify, bdLeftToRight, true, '*'},
        {"password, mirrored, right", taRightJustify, bdLeftToRight, true, '*'},
        {"password, mirrored, centred", taCenter, bdLeftToRight, true, '*'},
    };
    for (const TCase& C : Cases)
        for (const char* Text : {"a\tb", "\tb", "a\tb\tc", "ab\t\tc", "a b c"}) {
            SCOPED_TRACE(std::string(C.Name) + ", " + ::testing::PrintToString(std::string(Text)));
            skinlook::TSkinnedLook Skin;
            TComboOnForm Fixture;
            TkComboEdit* Combo = Fixture.Combo;
            auto* Other = Place<TButton>(Fixture.Form, 200, 60, 60, 25);
            skinlook::LettersAloneIn(Skin, Combo->SkinData()->SkinSection(), Letters);
            Combo->SetColor(clWhite);
            Combo->Font()->SetColor(Letters);
            Combo->SetText(Text);
            Combo->SetAlignment(C.Alignment);
            Combo->SetBiDiMode(C.BiDiMode);
            Combo->SetPasswordChar(C.PasswordChar);
            Other->SetFocus();
            Pump();
            ASSERT_TRUE(Combo->SkinData()->Skinned());
            if (C.Mirrored)
                skinprint::LayOutRightToLeft(Combo);
            Combo->SkinData()->BGChanged = true;
            Combo->Invalidate();
            Pump();
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            EXPECT_EQ(skinlook::LettersMoveAsItGoesHot(Combo, Letters), "");
        }
}

// A skinned combo edit whose text the program changes while it is shown and neither focused
// nor hot shows the image made anew for it.
TEST(kCustomComboEdit, AChangeOfItsTextInCodeReachesTheScreen)
{
    struct TCase {
        const char* Name;
        std::function<void(TkComboEdit*)> Change;
    };
    const TCase Cases[] = {
        {"a new text", [](TkComboEdit* Combo) { Combo->SetText("Other words"); }},
        {"the text cleared", [](TkComboEdit* Combo) { Combo->SetText(""); }},
        {"a password character", [](TkComboEdit* Combo) { Combo->SetPasswordChar('*'); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        Combo->SkinData()->SetSkinSection("LOOKEDIT");
        Combo->SetText("2 seconds");
        Combo->SkinData()->Invalidate();
        Fixture.Ok->SetFocus();
        Pump();
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        const TPixels Before = ScreenPixels(Combo->Handle(), TPrintArea::Window);
        C.Change(Combo);
        Pump();
        const TPixels Shown = ScreenPixels(Combo->Handle(), TPrintArea::Window);
        Combo->SkinData()->Invalidate();
        Combo->Invalidate();
        Pump();
        const TPixels Anew = ScreenPixels(Combo->Handle(), TPrintArea::Window);
        EXPECT_NE(PixelsDiffer(Before, Anew), "") << "the change shows";
        EXPECT_EQ(PixelsDiffer(Shown, Anew), "");
    }
}

// Every print of the skinned combo edit gives what the screen shows: its image and its
// button while still, the platform's edit in its frame beside the button while hot or
// focused (the caret hidden), the button hot, pressed and fading, disabled, without a border,
// right to left.
TEST(kCustomComboEdit, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TkComboEdit*)> Enter;
    };
    const auto Focus = [](TkComboEdit* Combo) {
        Combo->SetFocus();
        Combo->SetSelLength(0);
        Pump();
        HideCaret(Combo->Handle());
    };
    const TCase Cases[] = {
        {"still", [](TkComboEdit*) {}},
        {"hot", [](TkComboEdit* Combo) { Combo->Perform(CM_MOUSEENTER, 0, 0); }},
        {"focused", Focus},
        {"button hot", [](TkComboEdit* Combo) { Combo->Button()->Perform(CM_MOUSEENTER, 0, 0); }},
        {"button pressed",
         [](TkComboEdit* Combo) {
             Combo->Button()->Perform(CM_MOUSEENTER, 0, 0);
             Combo->Button()->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
         }},
        {"button during a fade",
         [](TkComboEdit* Combo) {
             // A section of the test skin whose hot look differs from its still one.
             Combo->Button()->SkinData()->SetSkinSection("LOOKBUTTON");
             Pump();
             Combo->Button()->Perform(CM_MOUSEENTER, 0, 0);
             ASSERT_NE(Combo->Button()->AnimTimer(), nullptr);
             Combo->Button()->AnimTimer()->Timer();
         }},
        {"hot under the pointer",
         [](TkComboEdit* Combo) {
             BringToFront(Combo->Handle());
             RestOn(Combo, {20, 8});
         }},
        {"button held down by the pointer",
         [](TkComboEdit* Combo) {
             BringToFront(Combo->Handle());
             PressAt(Combo->Handle(), {Combo->Button()->Left() + 5, Combo->Button()->Top() + 5});
             Pump();
         }},
        {"disabled", [](TkComboEdit* Combo) { Combo->SetEnabled(false); }},
        {"without a border",
         [](TkComboEdit* Combo) {
             Combo->SetBorderStyle(bsNone);
             Pump();
         }},
        // The caret hidden before anything paints: the image's edges lie over its top.
        {"without a border, focused",
         [](TkComboEdit* Combo) {
             Combo->SetBorderStyle(bsNone);
             Pump();
             Combo->SetFocus();
             HideCaret(Combo->Handle());
             Combo->SetSelLength(0);
             Pump();
         }},
        {"flat and focused",
         [&Focus](TkComboEdit* Combo) {
             Combo->SetCtl3D(false);
             Focus(Combo);
         }},
        {"right to left",
         [](TkComboEdit* Combo) {
             Combo->SetBiDiMode(bdRightToLeft);
             Pump();
         }},
        {"on a mirrored form",
         [](TkComboEdit* Combo) {
             skinprint::LayOutRightToLeft(Combo);
             Pump();
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        Combo->SkinData()->SetSkinSection("LOOKEDIT");
        Combo->SetText("C:\\Shows");
        Place<TButton>(Fixture.Form, 200, 60, 60, 25)->SetFocus();
        Pump();
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        C.Enter(Combo);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Combo) + skinprint::PrintsThroughOthersDiffer(Combo), "");
        // A press started above ends.
        if (GetKeyState(VK_LBUTTON) < 0)
            ReleaseButton();
        RestAway();
        Combo->Button()->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    }
}

namespace {
// The side and read-only state the edit's window has, and its text.
std::string EditWindowState(TkCustomComboEdit* Combo)
{
    const auto Style = static_cast<DWORD>(GetWindowLongA(Combo->Handle(), GWL_STYLE));
    const char* Side = (Style & ES_CENTER) ? "centre" : (Style & ES_RIGHT) ? "right" : "left";
    return std::string(Side) + ((Style & ES_READONLY) ? " read-only " : " ") + Combo->Text();
}
}

// An alignment chosen while the edit has its window moves the text in the window too, as one
// chosen before the window is made: the image and the focused edit show it on the same side.
TEST(kCustomComboEdit, AnAlignmentChosenWithTheWindowReachesTheWindow)
{
    struct TCase {
        const char* Name;
        TAlignment First;
        TAlignment Then;
        const char* Shown;
    };
    const TCase Cases[] = {
        {"right", taLeftJustify, taRightJustify, "right 2 seconds"},
        {"centre", taLeftJustify, taCenter, "centre 2 seconds"},
        {"back to the left", taRightJustify, taLeftJustify, "left 2 seconds"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        Combo->SetAlignment(C.First);
        Combo->RecreateWnd();
        Combo->SetText("2 seconds");
        Pump();
        Combo->SetAlignment(C.Then);
        Pump();
        EXPECT_EQ(EditWindowState(Combo), C.Shown);
        EXPECT_TRUE(Combo->Focused()) << "the focus stays in the edit";
    }
}

// What is set while the combo edit has no window reaches the window when it is made, as
// the same change made with the window.
TEST(kCustomComboEdit, ChangesMadeWithoutAWindowReachTheNextOne)
{
    struct TCase {
        const char* Name;
        std::function<void(TkCustomComboEdit*)> Change;
    };
    const TCase Cases[] = {
        {"read-only", [](TkCustomComboEdit* E) { E->SetReadOnly(true); }},
        {"no direct input", [](TkCustomComboEdit* E) { E->SetDirectInput(false); }},
        {"direct input back",
         [](TkCustomComboEdit* E) {
             E->SetDirectInput(false);
             E->SetDirectInput(true);
         }},
        {"right", [](TkCustomComboEdit* E) { E->SetAlignment(taRightJustify); }},
        {"text", [](TkCustomComboEdit* E) { E->SetText("6 seconds"); }},
    };
    TComboOnForm Fixture;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Make = [&Fixture]() -> TWinControl* { return Place<TkComboEdit>(Fixture.Form, 10, 90, 150, 21); };
        const TWindowlessChange Run = ChangeWithAndWithoutWindow(
            Make, [&](TWinControl* E) { C.Change(static_cast<TkCustomComboEdit*>(E)); },
            [](TWinControl* E) { return EditWindowState(static_cast<TkCustomComboEdit*>(E)); });
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
    }
}

// On a mirrored form the image of the combo edit that is not focused shows its text at the
// mirror place of the left-to-right one (where the platform's edit shows it once focused),
// reading as it does there, however it is aligned; a text wider than the edit shows the same
// part of it there.
TEST(kCustomComboEdit, OnAMirroredFormItsUnfocusedTextStandsAtTheMirrorPlace)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    // Its last letter's ink stays off the text's edge.
    const std::string Fits = "Scan.";
    // No blank and no bearing to speak of at its end: wherever it is cut, its ink meets the
    // edge, and the part shown stands where that ink mirrored does.
    const std::string Wider = "ScanEveryPortOfEveryBoxOnTheNetwork";
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        std::string Text;
    };
    const TCase Cases[] = {{"left", taLeftJustify, Fits},
                           {"right", taRightJustify, Fits},
                           {"centred", taCenter, Fits},
                           {"left, wider than the edit", taLeftJustify, Wider},
                           {"right, wider than the edit", taRightJustify, Wider},
                           {"centred, wider than the edit", taCenter, Wider}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPixels Shown[2];
        for (int Rtl = 0; Rtl < 2; ++Rtl) {
            skinlook::TSkinnedLook Skin;
            TComboOnForm Fixture;
            TkComboEdit* Combo = Fixture.Combo;
            if (const int Section = Skin.Manager->GetSkinIndex(Combo->SkinData()->SkinSection()); Section >= 0)
                for (TColor& Colour : Skin.Manager->Sections()[size_t(Section)].FontColor)
                    Colour = Letters;
            Combo->Font()->SetColor(Letters);
            Combo->SetAlignment(C.Alignment);
            Combo->SetText(C.Text);
            Place<TButton>(Fixture.Form, 200, 60, 60, 25)->SetFocus();
            Pump();
            ASSERT_TRUE(Combo->SkinData()->Skinned());
            if (Rtl)
                skinprint::LayOutRightToLeft(Combo);
            Combo->SkinData()->BGChanged = true;
            Combo->Invalidate();
            Pump();
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            Shown[Rtl] = ScreenPixels(Combo->Handle(), TPrintArea::Window);
        }
        EXPECT_EQ(MirroredTextDiffers(Shown[0], Shown[1], Letters), "");
    }
}

// The button shows where a real click clicks it, skinned or plain, on a left-to-right form and
// at the mirror place on a mirrored one.
TEST(kCustomComboEdit, TheButtonShowsWhereTheRealPointerClicksItInEitherLayout)
{
    struct TCase {
        const char* Name;
        bool Skinned;
        bool Mirrored;
    };
    const TCase Cases[] = {{"skinned", true, false},
                           {"skinned, on a mirrored form", true, true},
                           {"plain", false, false},
                           {"plain, on a mirrored form", false, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::optional<skinlook::TSkinnedLook> Skin;
        if (C.Skinned)
            Skin.emplace();
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        ASSERT_EQ(Combo->SkinData()->Skinned(), C.Skinned);
        Place<TButton>(Fixture.Form, 200, 60, 60, 25)->SetFocus();
        if (C.Mirrored)
            skinprint::LayOutRightToLeft(Combo);
        Pump();
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        const TPixels With = ScreenPixels(Combo->Handle(), TPrintArea::Window);
        Combo->SetShowButton(false);
        Pump();
        const TPixels Without = ScreenPixels(Combo->Handle(), TPrintArea::Window);
        Combo->SetShowButton(true);
        Pump();
        // The columns the button's image takes on the screen.
        int First = -1;
        int Last = -1;
        for (int X = 0; X < With.Width; ++X)
            for (int Y = 0; Y < With.Height; ++Y)
                if (With.At(X, Y) != Without.At(X, Y)) {
                    First = First < 0 ? X : First;
                    Last = X;
                }
        ASSERT_GE(First, 0) << "the button shows";
        EXPECT_LE(Last - First + 1, Combo->Button()->Width());
        RECT Window{};
        GetWindowRect(Combo->Handle(), &Window);
        POINT Middle{Window.left + (First + Last) / 2, (Window.top + Window.bottom) / 2};
        ScreenToClient(Combo->Handle(), &Middle);
        ClickAt(Combo->Handle(), Middle);
        EXPECT_EQ(Fixture.ButtonClicks, 1);
    }
}

// On a mirrored form a skinned edit, masked or combo, shows the mirror image of its
// left-to-right look in each state: the frame's sides swapped (the test skin's edges differ
// left and right), the combo's button at the left, the text reading left to right at its
// mirror place, where the platform's edit shows it once focused; every print shows the same.
TEST(SkinnedEdits, OnAMirroredFormEachShowsItsLeftToRightLookMirroredInEachState)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    struct TKind {
        const char* Name;
        std::function<TkMaskEdit*(TForm*)> Make;
    };
    const TKind Kinds[] = {
        {"masked edit", [](TForm* Form) -> TkMaskEdit* { return Place<TkMaskEdit>(Form, 10, 10, 150, 21); }},
        {"combo edit", [](TForm* Form) -> TkMaskEdit* { return Place<TkComboEdit>(Form, 10, 10, 150, 21); }},
    };
    struct TState {
        const char* Name;
        std::function<void(TkMaskEdit*)> Enter;
    };
    const TState States[] = {
        {"still", [](TkMaskEdit*) {}},
        {"hot", [](TkMaskEdit* Edit) { Edit->Perform(CM_MOUSEENTER, 0, 0); }},
        {"focused",
         [](TkMaskEdit* Edit) {
             Edit->SetFocus();
             Edit->SetSelLength(0);
             Pump();
             HideCaret(Edit->Handle());
         }},
    };
    CreateDefaultEditGlyphs();
    for (const TKind& Kind : Kinds)
        for (const TState& State : States) {
            SCOPED_TRACE(std::string(Kind.Name) + ", " + State.Name);
            TPixels Shown[2];
            for (int Rtl = 0; Rtl < 2; ++Rtl) {
                SCOPED_TRACE(Rtl ? "mirrored" : "left to right");
                skinlook::TSkinnedLook Skin;
                TForm* Form = MakeForm(300, 120);
                TkMaskEdit* Edit = Kind.Make(Form);
                Edit->SkinData()->SetSkinSection("LOOKEDIT");
                auto* Other = Place<TButton>(Form, 10, 60, 75, 25);
                if (const int Section = Skin.Manager->GetSkinIndex(Edit->SkinData()->SkinSection()); Section >= 0)
                    for (TColor& Colour : Skin.Manager->Sections()[size_t(Section)].FontColor)
                        Colour = Letters;
                Edit->Font()->SetColor(Letters);
                // Its last letter's ink stays off the text's edge; no stop, which a mirrored
                // edit's reading order puts before the word.
                Edit->SetText("Scan");
                Form->Show();
                Other->SetFocus();
                Pump();
                ASSERT_TRUE(Edit->SkinData()->Skinned());
                if (Rtl)
                    skinprint::LayOutRightToLeft(Edit);
                ASSERT_EQ((GetWindowLongPtrA(Edit->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Rtl != 0);
                Edit->SkinData()->BGChanged = true;
                Edit->Invalidate();
                Pump();
                State.Enter(Edit);
                Pump();
                ASSERT_TRUE(BringToFront(Form->Handle()));
                Shown[Rtl] = ScreenPixels(Edit->Handle(), TPrintArea::Window);
                EXPECT_EQ(skinprint::PrintsDifferFromScreen(Edit), "");
                Form->Free();
            }
            EXPECT_EQ(MirroredLookDiffers(Shown[0], Shown[1], Letters), "");
        }
    FreeDefaultEditGlyphs();
}

// A real click on another control, or on the form, closes the drop-down.
TEST(kCustomComboEdit, ARealClickElsewhereClosesTheDropDown)
{
    for (const bool OnAControl : {true, false}) {
        SCOPED_TRACE(OnAControl ? "on another control" : "on the form");
        TComboOnForm Fixture;
        TkComboEdit* Combo = Fixture.Combo;
        // Beside the edit, where the drop-down does not cover it.
        auto* Far = Place<TButton>(Fixture.Form, 200, 10, 60, 25);
        TForm* Drop = MakeForm(100, 60);
        Drop->SetBorderStyle(bsNone);
        Combo->SetDropDownControl(Drop);
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        Pump();
        Combo->ButtonClick();
        ASSERT_TRUE(Combo->IsDroppedDown());
        if (OnAControl)
            ClickAt(Far->Handle(), {10, 10});
        else
            ClickAt(Fixture.Form->Handle(), {250, 100});
        TakeThePointer();
        Pump();
        EXPECT_FALSE(Combo->IsDroppedDown());
        EXPECT_FALSE(Drop->Visible());
        Drop->Free();
    }
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeCustomComboEditForChanges(TWinControl* Form)
{
    auto* Edit = Place<TkComboEdit>(Form, 10, 10, 150, 21);
    Edit->SkinData()->SetSkinSection("LOOKEDIT");
    Edit->SetText("Words");
    return Edit;
}
}  // namespace

// A combo edit changed while shown looks as one made so.
TEST(kCustomComboEdit, AChangeWhileShownLooksAsTheEditMadeSo)
{
    using TCase = TShownChangeRow<TkComboEdit, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"a new text", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetText("Other words"); }},
        {"a bold font", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetEnabled(false); }},
        {"read only", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetReadOnly(true); }},
        {"without direct input", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetDirectInput(false); }},
        {"right aligned", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetAlignment(taRightJustify); }},
        {"a password", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetPasswordChar('*'); }},
        {"without its button", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetShowButton(false); }},
        {"without its button, then with it",
         [](TkComboEdit* E, skinlook::TSkinnedLook&) {
             E->SetShowButton(false);
             PumpWhatWaits();
             E->SetShowButton(true);
         }},
        {"another glyph", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetDefaultGlyphIndex(2); }},
        {"wider", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetWidth(E->Width() + 40); }},
        {"another section",
         [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the parent's font", [](TkComboEdit* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkComboEdit* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkComboEdit*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[LOOKEDIT]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"a glyph from a list",
         [](TkComboEdit* C, skinlook::TSkinnedLook&) {
             C->GlyphMode()->SetImages(ColouredImages(C, 16, 16, {clRed, clBlue}));
             C->GlyphMode()->SetImageIndex(1);
         }},
        {"its glyphs' list freed",
         [](TkComboEdit* C, skinlook::TSkinnedLook&) {
             TImageList* Images = ColouredImages(C, 16, 16, {clRed, clBlue});
             C->GlyphMode()->SetImages(Images);
             C->GlyphMode()->SetImageIndex(1);
             PumpWhatWaits();
             FreeLinkedWhileShown(Images);
         }},
        {"a blended glyph", [](TkComboEdit* C, skinlook::TSkinnedLook&) { C->GlyphMode()->SetBlend(40); }},
        {"a grey glyph", [](TkComboEdit* C, skinlook::TSkinnedLook&) { C->GlyphMode()->SetGrayed(true); }},
        {"right to left", [](TkComboEdit* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"hidden, then shown again",
         [](TkComboEdit* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkComboEdit*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeCustomComboEditForChanges);
}

// A combo edit shown while a colour of the system changes looks as one made after the change.
TEST(kCustomComboEdit, ASystemColourChangedWhileShownLooksAsTheEditMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeCustomComboEditForChanges, nullptr, true);
}

// A hot combo edit changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kCustomComboEdit, AChangeWhileHotLooksAsTheEditMadeSo)
{
    using TCase = THotChangeRow<TkComboEdit>;
    const TCase Cases[] = {
        {"disabled", [](TkComboEdit* C) { C->SetEnabled(false); }},
        {"read only", [](TkComboEdit* C) { C->SetReadOnly(true); }},
        {"without its button", [](TkComboEdit* C) { C->SetShowButton(false); }},
        {"a grey glyph", [](TkComboEdit* C) { C->GlyphMode()->SetGrayed(true); }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {140, 10}, MakeCustomComboEditForChanges,
                                                                [](skinlook::TSkinnedLook& Skin) {
                                                                    Skin.SetSections(skinprint::ScrollBarSections());
                                                                });
}

// A focused combo edit changed while shown, its caret shown, looks as one made so and focused.
TEST(kCustomComboEdit, AChangeWhileFocusedLooksAsTheEditMadeSo)
{
    using TCase = TShownChangeRow<TkComboEdit, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        // A text set puts the caret at its start, where the focus's coming selects it all.
        {"a new text, selected",
         [](TkComboEdit* E, skinlook::TSkinnedLook&) {
             E->SetText("Other words");
             E->SelectAll();
         }},
        {"a bold font", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetEnabled(false); }},
        {"read only", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetReadOnly(true); }},
        {"without its button", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetShowButton(false); }},
        {"another section",
         [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the skin's section coloured anew",
         [](TkComboEdit*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[LOOKEDIT]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"wider", [](TkComboEdit* E, skinlook::TSkinnedLook&) { E->SetWidth(E->Width() + 40); }},
        {"the skin removed", [](TkComboEdit*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(Cases, MakeCustomComboEditForChanges);
}

// The edit's window is a multi-line one: a text set in code, and with an edit mask every typed,
// pasted, cut or deleted text (the mask edit sets the whole text), tell OnChange as the
// single-line edits do. The handler may free the edit, after which nothing touches it.
TEST(kCustomComboEdit, EveryChangeOfItsTextTellsOnChangeWhichMayFreeTheEdit)
{
    struct TCase {
        const char* Name;
        bool Masked;
        std::function<void(TkComboEdit*)> Edit;
        char Password = 0;
    };
    const TCase Cases[] = {
        {"typed", false, [](TkComboEdit* C) { SendMessageA(C->Handle(), WM_CHAR, '4', 1); }},
        {"WM_PASTE", false, [](TkComboEdit* C) { SendMessageA(C->Handle(), WM_PASTE, 0, 0); }},
        {"Shift+Insert", false, [](TkComboEdit*) { PressKey(VK_INSERT, {VK_SHIFT}); }},
        {"Ctrl+X", false, [](TkComboEdit*) { PressKey('X', {VK_CONTROL}); }},
        {"set in code", false, [](TkComboEdit* C) { C->SetText("456"); }},
        {"masked, typed", true, [](TkComboEdit* C) { SendMessageA(C->Handle(), WM_CHAR, '4', 1); }},
        {"masked, WM_PASTE", true, [](TkComboEdit* C) { SendMessageA(C->Handle(), WM_PASTE, 0, 0); }},
        {"masked, Shift+Insert", true, [](TkComboEdit*) { PressKey(VK_INSERT, {VK_SHIFT}); }},
        {"masked, Ctrl+V", true, [](TkComboEdit*) { PressKey('V', {VK_CONTROL}); }},
        {"masked, Ctrl+X", true, [](TkComboEdit*) { PressKey('X', {VK_CONTROL}); }},
        {"masked, Delete", true, [](TkComboEdit*) { PressKey(VK_DELETE); }},
        {"masked, WM_CLEAR", true, [](TkComboEdit* C) { SendMessageA(C->Handle(), WM_CLEAR, 0, 0); }},
        {"masked, set in code", true, [](TkComboEdit* C) { C->SetText("456"); }},
        // A password edit is a single-line window, which tells its changes itself.
        {"a password set in code", false, [](TkComboEdit* C) { C->SetText("456"); }, '*'},
        {"a password typed", false, [](TkComboEdit* C) { SendMessageA(C->Handle(), WM_CHAR, '4', 1); }, '*'},
    };
    for (const bool Frees : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(::testing::Message() << C.Name << (Frees ? ", freeing" : ""));
            TComboOnForm Fixture;
            TkComboEdit* Combo = Fixture.Combo;
            if (C.Masked)
                Combo->SetEditMask("999;1;_");
            Combo->SetPasswordChar(C.Password);
            Combo->SetText("123");
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            Pump();
            SendMessageA(Combo->Handle(), EM_SETSEL, 1, 2);
            PutOnClipboard(Fixture.Form->Handle(), "7");
            int Changes = 0;
            {
                TFreedMemoryWatch Watch;
                if (Frees)
                    Combo->OnChange = FreeingHandler(Combo);
                else
                    Combo->OnChange = [&Changes](TObject*) { ++Changes; };
                C.Edit(Combo);
                Pump();
            }
            if (Frees) {
                EXPECT_EQ(Combo, nullptr);
            } else {
                EXPECT_NE(Combo->Text(), "123");
                EXPECT_EQ(Changes, 1) << Combo->Text();
            }
        }
}
