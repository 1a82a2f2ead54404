#include "Components/skins/controls/kComboBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/engine/skListWnds.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/InputEvents.h"
#include "tests/support/MessagePump.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SecondWindow.h"

namespace {
const char* const Timeouts[] = {"No DHCP", "2 seconds", "6 seconds (2+4)", "14 seconds (6+8)", "30 seconds (14+16)"};

// A shown form with a combo box of the DHCP time-outs, the second one selected, and an
// edit that holds the focus first.
struct TComboOnForm {
    explicit TComboOnForm(TComboBoxStyle Style, bool ReadOnly = false)
    {
        Form = MakeForm(300, 200);
        Combo = Place<TkComboBox>(Form, 8, 8, 160, 21);
        Combo->SetStyle(Style);
        for (const char* Text : Timeouts)
            Combo->Items()->Add(Text);
        Combo->SetReadOnly(ReadOnly);
        Other = Place<TEdit>(Form, 8, 150, 100, 21);
        Combo->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        Combo->SetItemIndex(1);
        Other->SetFocus();
        Pump();
    }
    ~TComboOnForm()
    {
        if (Combo && Combo->DroppedDown())
            Combo->SetDroppedDown(false);
        Pump();
        // A handler that frees the form leaves nil here.
        FreeAndNil(Form);
    }

    // The window that takes the keys while the combo box has the focus.
    HWND KeyWindow() const { return Combo->EditHandle() ? Combo->EditHandle() : Combo->Handle(); }
    // A point on the drop-down button.
    TPoint OnButton() const { return {Combo->Width() - 8, Combo->Height() / 2}; }

    TForm* Form;
    TkComboBox* Combo;
    TEdit* Other;
    int Changes = 0;
};

std::string StyleName(TComboBoxStyle Style)
{
    switch (Style) {
    case csDropDown: return "csDropDown";
    case csSimple: return "csSimple";
    case csDropDownList: return "csDropDownList";
    case csOwnerDrawFixed: return "csOwnerDrawFixed";
    case csOwnerDrawVariable: return "csOwnerDrawVariable";
    }
    return "?";
}
}

TEST(kComboBox, ACodeMadeComboBoxCarriesItsSkinStateAndShowsSixteenItems)
{
    TForm* Form = MakeForm(200, 80);
    auto* Combo = Place<TkComboBox>(Form, 8, 8, 120, 21);
    EXPECT_EQ(Combo->DropDownCount(), 16);
    EXPECT_EQ(Combo->Style(), csDropDown);
    EXPECT_FALSE(Combo->ReadOnly());
    EXPECT_EQ(Combo->Alignment(), taLeftJustify);
    EXPECT_EQ(Combo->DisabledKind(), TkDisabledKind{dkBlended});
    EXPECT_EQ(Combo->SkinData()->ControlKind, 3);
    EXPECT_EQ(Combo->SkinData()->SkinSection(), "COMBOBOX");
    EXPECT_EQ(Combo->SkinData()->OwnerControl, Combo);
    EXPECT_EQ(Combo->BoundLabel()->CommonData(), Combo->SkinData());
    Form->Free();
}

TEST(kComboBox, StylesKeepTheirItemsSelectionAndText)
{
    for (TComboBoxStyle Style : {csDropDown, csSimple, csDropDownList, csOwnerDrawFixed}) {
        TComboOnForm Fixture(Style);
        TkComboBox* Combo = Fixture.Combo;
        EXPECT_EQ(Combo->Items()->Count(), 5) << StyleName(Style);
        EXPECT_EQ(Combo->ItemIndex(), 1) << StyleName(Style);
        EXPECT_EQ(Combo->Text(), "2 seconds") << StyleName(Style);
        Combo->SetItemIndex(3);
        EXPECT_EQ(Combo->Text(), "14 seconds (6+8)") << StyleName(Style);
        // A change in code tells nobody.
        EXPECT_EQ(Fixture.Changes, 0) << StyleName(Style);
        // The user's key does.
        Combo->SetFocus();
        PressKey(Fixture.KeyWindow(), VK_DOWN);
        EXPECT_EQ(Combo->ItemIndex(), 4) << StyleName(Style);
        EXPECT_EQ(Fixture.Changes, 1) << StyleName(Style);
    }
}

TEST(kComboBox, EachRealWheelNotchStepsTheSelectionOnceUnlessReadOnly)
{
    for (const bool Skinned : {false, true}) {
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Skinned)
            Skin.emplace();
        for (TComboBoxStyle Style : {csDropDown, csDropDownList}) {
            for (bool ReadOnly : {false, true}) {
                SCOPED_TRACE(StyleName(Style) + (ReadOnly ? " read-only" : "") + (Skinned ? " skinned" : ""));
                TComboOnForm Fixture(Style, ReadOnly);
                ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
                Fixture.Combo->SetFocus();
                WheelAt(Fixture.Combo->Handle(), {20, 10}, -1);
                EXPECT_EQ(Fixture.Combo->ItemIndex(), ReadOnly ? 1 : 2);
                EXPECT_FALSE(Fixture.Combo->DroppedDown());
            }
        }
    }
}

// The key's event and the user's choice are the caller's code: a handler may free the box,
// which is then touched no more; plain and skinned.
TEST(kComboBox, ABoxFreedByItsKeyOrTheUsersChoiceIsNotUsedAfterwards)
{
    for (const bool Skinned : {false, true}) {
        for (const bool ByChoice : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (ByChoice ? "the choice" : "the key") << (Skinned ? ", skinned" : ", plain"));
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TComboOnForm Fixture(csDropDownList);
            TkComboBox*& Combo = Fixture.Combo;
            ASSERT_EQ(Combo->SkinData()->Skinned(), Skinned);
            HWND Wnd = Combo->Handle();
            {
                TFreedMemoryWatch Watch;
                if (ByChoice) {
                    Combo->OnSelect = FreeingHandler(Combo);
                    SendMessageA(Wnd, CB_SETCURSEL, 2, 0);
                    SendMessageA(GetParent(Wnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Wnd), CBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(Wnd));
                } else {
                    Combo->OnKeyDown = FreeingHandler(Combo);
                    SendMessageA(Wnd, WM_KEYDOWN, VK_DOWN, 1);
                }
            }
            EXPECT_EQ(Combo, nullptr);
        }
    }
}

// OnDrawItem is the caller's code: one that frees the skinned owner-drawn box, or its form,
// while the box paints its current item (still, focused, with its list open, as the pointer
// comes) or prints, also on a form laid out right to left, is the last the box hears of that
// paint, and neither is touched afterwards.
TEST(kComboBox, ASkinnedBoxFreedByItsDrawingHandlerIsNotUsedAfterwards)
{
    enum TStep : uint8_t { Paint, FocusedPaint, OpenListPaint, Print, PointerComes, FocusGoes, FocusExits };
    struct TCase {
        const char* Name;
        TStep Step;
        bool FreesTheForm;
        bool OnAMirroredForm = false;
    };
    const TCase Cases[] = {
        {"a paint frees the box", Paint, false},
        {"a paint frees the form", Paint, true},
        {"a focused paint frees the box", FocusedPaint, false},
        {"a paint with the list open frees the box", OpenListPaint, false},
        {"a print frees the box", Print, false},
        {"the pointer coming frees the box", PointerComes, false},
        {"the focus going frees the box", FocusGoes, false},
        {"the focus going frees the form", FocusGoes, true},
        {"the focus's exit frees the box", FocusExits, false},
        {"a paint on a mirrored form frees the box", Paint, false, true},
        {"a paint on a mirrored form frees the form", Paint, true, true},
        {"a focused paint on a mirrored form frees the box", FocusedPaint, false, true},
        {"a print on a mirrored form frees the box", Print, false, true},
    };
    skinlook::TSkinnedLook Skin;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TComboOnForm Fixture(csOwnerDrawFixed);
        TkComboBox*& Combo = Fixture.Combo;
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        if (C.OnAMirroredForm) {
            skinprint::LayOutRightToLeft(Combo);
            Combo->RecreateWnd();
        }
        Combo->OnDrawItem = [](auto&&...) {};
        if (C.Step == FocusedPaint || C.Step == FocusGoes || C.Step == FocusExits)
            Combo->SetFocus();
        if (C.Step == OpenListPaint)
            Combo->SetDroppedDown(true);
        Pump();
        const HWND Wnd = Combo->Handle();
        Combo->SkinData()->BGChanged = true;
        int Handled = 0;
        {
            TFreedMemoryWatch Watch;
            if (C.FreesTheForm)
                Combo->OnDrawItem = [&Handled, &Fixture](auto&&...) {
                    ++Handled;
                    Fixture.Combo = nullptr;
                    FreeAndNil(Fixture.Form);
                };
            else
                Combo->OnDrawItem = [&Handled, &Combo](auto&&...) {
                    ++Handled;
                    FreeAndNil(Combo);
                };
            if (C.Step == Print)
                PrintImage(Wnd);
            else if (C.Step == PointerComes)
                SendMessageA(Wnd, CM_MOUSEENTER, 0, 0);
            else if (C.Step == FocusGoes)
                SendMessageA(Wnd, WM_KILLFOCUS, 0, 0);
            else if (C.Step == FocusExits)
                SendMessageA(Wnd, CM_EXIT, 0, 0);
            else
                RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
            Pump();
        }
        EXPECT_EQ(Handled, 1);
        EXPECT_EQ(Combo, nullptr);
        EXPECT_EQ(Fixture.Form == nullptr, C.FreesTheForm);
    }
}

TEST(kComboBox, AReadOnlyComboBoxKeepsItsSelectionWhateverTheUserDoes)
{
    struct TGesture {
        const char* Name;
        std::function<void(TComboOnForm&)> Run;
        // Without ReadOnly the gesture opens the list (else it changes the selection).
        bool Opens;
    };
    const TGesture Gestures[] = {
        {"F4", [](TComboOnForm& F) { PressKey(F.KeyWindow(), VK_F4); }, true},
        {"Alt+Down", [](TComboOnForm& F) { PressAltKey(F.KeyWindow(), VK_DOWN); }, true},
        {"click", [](TComboOnForm& F) { Click(F.Combo->Handle(), F.OnButton().X, F.OnButton().Y); }, true},
        // The edit part of a drop-down combo box passes the wheel on to the combo box.
        {"wheel", [](TComboOnForm& F) { Wheel(F.Combo->Handle(), -WHEEL_DELTA); }, false},
        {"Down", [](TComboOnForm& F) { PressKey(F.KeyWindow(), VK_DOWN); }, false},
        {"Page Down", [](TComboOnForm& F) { PressKey(F.KeyWindow(), VK_NEXT); }, false},
        {"typing", [](TComboOnForm& F) { TypeText(F.KeyWindow(), "3"); }, false},
    };
    // The same with the test skin: the skinned look filters alike.
    for (const bool Skinned : {false, true}) {
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Skinned)
            Skin.emplace();
        for (TComboBoxStyle Style : {csDropDown, csDropDownList}) {
            for (const TGesture& Gesture : Gestures) {
                for (bool ReadOnly : {false, true}) {
                    TComboOnForm Fixture(Style, ReadOnly);
                    ASSERT_EQ(Fixture.Combo->SkinData()->Skinned(), Skinned);
                    Fixture.Combo->SetFocus();
                    Gesture.Run(Fixture);
                    const std::string Case = StyleName(Style) + " " + Gesture.Name + (ReadOnly ? " read-only" : "") +
                                             (Skinned ? " skinned" : "");
                    if (ReadOnly) {
                        EXPECT_FALSE(Fixture.Combo->DroppedDown()) << Case;
                        EXPECT_EQ(Fixture.Combo->ItemIndex(), 1) << Case;
                        EXPECT_EQ(Fixture.Combo->Text(), "2 seconds") << Case;
                        EXPECT_EQ(Fixture.Changes, 0) << Case;
                        EXPECT_TRUE(Fixture.Combo->Focused()) << Case;
                    } else if (Gesture.Opens) {
                        EXPECT_TRUE(Fixture.Combo->DroppedDown()) << Case;
                    } else {
                        EXPECT_NE(Fixture.Combo->Text(), "2 seconds") << Case;
                    }
                }
            }
        }
    }
}

TEST(kComboBox, AReadOnlyEditPartTakesNoTextFromTheClipboardOrUndo)
{
    TComboOnForm Fixture(csDropDown, true);
    TkComboBox* Combo = Fixture.Combo;
    Fixture.Other->SetText("pasted");
    Fixture.Other->SelectAll();
    Fixture.Other->CopyToClipboard();
    Combo->SetFocus();
    HWND Edit = Combo->EditHandle();
    SendMessageA(Edit, EM_SETSEL, 0, -1);
    for (UINT Msg : {WM_PASTE, WM_CUT, WM_CLEAR, WM_UNDO}) {
        PostMessageA(Edit, Msg, 0, 0);
        Pump();
        EXPECT_EQ(Combo->Text(), "2 seconds") << Msg;
    }
    EXPECT_EQ(Fixture.Changes, 0);

    // The same paste reaches a combo box that is not read-only.
    Combo->SetReadOnly(false);
    PostMessageA(Edit, WM_PASTE, 0, 0);
    Pump();
    EXPECT_EQ(Combo->Text(), "pasted");
}

TEST(kComboBox, AReadOnlyComboBoxStillHearsOtherKeysAndDoubleClicks)
{
    TComboOnForm Fixture(csDropDownList, true);
    TkComboBox* Combo = Fixture.Combo;
    std::vector<uint16_t> KeysDown;
    Combo->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { KeysDown.push_back(Key); };
    int DoubleClicks = 0;
    Combo->OnDblClick = [&](TObject*) { ++DoubleClicks; };
    Combo->SetFocus();
    // Digits other than the key code 57 reach the control; letters and 57 do not.
    for (uint16_t Key : {uint16_t('1'), uint16_t('9'), uint16_t('A'), uint16_t(VK_F2)})
        PressKey(Combo->Handle(), Key);
    EXPECT_EQ(KeysDown, (std::vector<uint16_t>{'1', VK_F2}));

    Fixture.Other->SetFocus();
    DoubleClick(Combo->Handle(), 10, 10);
    EXPECT_TRUE(Combo->Focused());
    EXPECT_EQ(DoubleClicks, 1);
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Combo->ItemIndex(), 1);
}

// The user's own double click on a read-only box, wherever on it: the box takes the focus
// and hears it once, and its choice stays, plain or skinned.
TEST(kComboBox, AReadOnlyComboBoxHearsARealDoubleClickOnEachOfItsParts)
{
    struct TCase {
        const char* Name;
        TComboBoxStyle Style;
        std::function<HWND(TkComboBox*)> Part;
    };
    const auto Edit = [](TkComboBox* Combo) { return Combo->EditHandle(); };
    const TCase Cases[] = {
        {"drop-down, edit part", csDropDown, Edit},
        {"simple, edit part", csSimple, Edit},
        {"simple, list", csSimple, [](TkComboBox* Combo) { return Combo->ListHandle(); }},
        {"drop-down list, the box", csDropDownList, [](TkComboBox* Combo) { return Combo->Handle(); }},
    };
    for (const bool Skinned : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(Skinned ? "skinned, " : "plain, ") + C.Name);
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TComboOnForm Fixture(C.Style, true);
            TkComboBox* Combo = Fixture.Combo;
            if (C.Style == csSimple)
                Combo->SetHeight(120);
            int DoubleClicks = 0;
            Combo->OnDblClick = [&](TObject*) { ++DoubleClicks; };
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            Pump();
            HWND Part = C.Part(Combo);
            ASSERT_NE(Part, nullptr);
            DoubleClickAt(Part, {10, 5});
            Pump();
            EXPECT_EQ(DoubleClicks, 1);
            EXPECT_TRUE(Combo->Focused());
            EXPECT_FALSE(Combo->DroppedDown());
            EXPECT_EQ(Combo->ItemIndex(), 1);
            RestAway();
        }
}

// A box that is not read-only leaves the user's double click to the platform: on a drop-down
// list box the first click opens the list and the second, taken by the open list, closes it;
// the box hears no double click and its choice stays, plain or skinned.
TEST(kComboBox, AnEditableDropDownListBoxLeavesARealDoubleClickToThePlatform)
{
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned ? "skinned" : "plain");
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Skinned)
            Skin.emplace();
        TComboOnForm Fixture(csDropDownList);
        TkComboBox* Combo = Fixture.Combo;
        int DoubleClicks = 0;
        int Opened = 0;
        int Closed = 0;
        Combo->OnDblClick = [&](TObject*) { ++DoubleClicks; };
        Combo->OnDropDown = [&](TObject*) { ++Opened; };
        Combo->OnCloseUp = [&](TObject*) { ++Closed; };
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        Pump();
        DoubleClickAt(Combo->Handle(), {10, 5});
        Pump();
        EXPECT_EQ(DoubleClicks, 0);
        EXPECT_EQ(Opened, 1);
        EXPECT_EQ(Closed, 1);
        EXPECT_FALSE(Combo->DroppedDown());
        EXPECT_TRUE(Combo->Focused());
        EXPECT_EQ(Combo->ItemIndex(), 1);
        EXPECT_EQ(Fixture.Changes, 0);
        RestAway();
    }
}

TEST(kComboBox, AReadOnlySimpleComboBoxTakesNoClickInItsList)
{
    for (bool ReadOnly : {false, true}) {
        TComboOnForm Fixture(csSimple, ReadOnly);
        TkComboBox* Combo = Fixture.Combo;
        Combo->SetHeight(120);
        Pump();
        HWND List = Combo->ListHandle();
        RECT Item;
        SendMessageA(List, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&Item));
        Click(List, Item.left + 4, Item.top + 2);
        EXPECT_EQ(Combo->ItemIndex(), ReadOnly ? 1 : 3) << ReadOnly;
        EXPECT_TRUE(Combo->Focused()) << ReadOnly;
    }
}

// A read-only box whose list the program opened: the user's pointer picks nothing there, in
// either drop-down style, plain or skinned. A click closes the list.
TEST(kComboBox, AReadOnlyListTheProgramOpenedTakesNoPickOfThePointer)
{
    struct TCase {
        const char* Name;
        bool Click;  // else the wheel
    };
    const TCase Cases[] = {{"a click on an item", true}, {"the wheel over the items", false}};
    for (const bool Skinned : {false, true})
        for (const TComboBoxStyle Style : {csDropDownList, csDropDown})
            for (const TCase& C : Cases) {
                SCOPED_TRACE(std::string(Skinned ? "skinned, " : "plain, ") +
                             (Style == csDropDown ? "drop-down, " : "drop-down list, ") + C.Name);
                std::optional<skinlook::TSkinnedLook> Skin;
                if (Skinned)
                    Skin.emplace();
                TComboOnForm Fixture(Style, true);
                TkComboBox* Combo = Fixture.Combo;
                ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
                RestAway();
                Combo->SetDroppedDown(true);
                Pump();
                ASSERT_TRUE(Combo->DroppedDown());
                RECT List{};
                GetWindowRect(Combo->ListHandle(), &List);
                // On the last item, well off the selected one.
                const POINT OnItem{20, List.bottom - List.top - 6};
                if (C.Click)
                    ClickAt(Combo->ListHandle(), OnItem);
                else
                    WheelAt(Combo->ListHandle(), OnItem, -2);
                Pump();
                EXPECT_EQ(Combo->DroppedDown(), !C.Click);
                RestAway();
                if (Combo->DroppedDown())
                    Combo->SetDroppedDown(false);
                Pump();
                EXPECT_EQ(Combo->ItemIndex(), 1);
                EXPECT_EQ(Combo->Text(), Timeouts[1]);
                EXPECT_EQ(Fixture.Changes, 0);
            }
}

TEST(kComboBox, OwnerDrawnItemsShowTheirTextInTheControlsColours)
{
    TForm* Form = MakeForm(200, 80);
    auto* Combo = Place<TkComboBox>(Form, 8, 8, 160, 21);
    Combo->SetStyle(csOwnerDrawFixed);
    Combo->SetColor(clWhite);
    Combo->Font()->SetColor(clBlack);
    for (const char* Text : Timeouts)
        Combo->Items()->Add(Text);
    Form->Show();
    ASSERT_EQ(Combo->ItemIndex(), -1);

    // One item drawn as the platform asks for it, into a picture.
    auto Draw = [&](int Index, UINT ItemState) {
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf24bit);
        Picture->SetSize(160, 16);
        DRAWITEMSTRUCT Item{};
        Item.CtlType = ODT_COMBOBOX;
        Item.itemID = static_cast<UINT>(Index);
        Item.itemAction = ODA_DRAWENTIRE;
        Item.itemState = ItemState;
        Item.hwndItem = Combo->Handle();
        Item.hDC = Picture->Canvas()->Handle();
        Item.rcItem = {0, 0, 160, 16};
        Combo->Perform(CN_DRAWITEM, 0, reinterpret_cast<intptr_t>(&Item));
        return Picture;
    };
    const TRect All{0, 0, 160, 16};
    // Nothing is selected, and still each item shows its text.
    TBitmapPtr Normal = Draw(2, 0);
    EXPECT_GT(CountColor(Normal.get(), All, clBlack), 10);
    EXPECT_EQ(CountColor(Normal.get(), All, clBlack) + CountColor(Normal.get(), All, clWhite), 160 * 16);

    TBitmapPtr Selected = Draw(2, ODS_SELECTED);
    EXPECT_GT(CountColor(Selected.get(), {0, 0, 160, 2}, ColorToRGB(clHighlight)), 100);
    EXPECT_GT(CountColor(Selected.get(), All, ColorToRGB(clHighlightText)), 10);

    Combo->SetEnabled(false);
    TBitmapPtr Disabled = Draw(2, 0);
    EXPECT_GT(CountColor(Disabled.get(), All, ColorToRGB(clGrayText)), 10);
    EXPECT_EQ(CountColor(Disabled.get(), All, clBlack), 0);

    // OnDrawItem paints over the control's colours.
    Combo->SetEnabled(true);
    int Asked = -1;
    Combo->OnDrawItem = [&](TWinControl*, int Index, TRect, TOwnerDrawState) { Asked = Index; };
    TBitmapPtr ByEvent = Draw(4, 0);
    EXPECT_EQ(Asked, 4);
    EXPECT_EQ(CountColor(ByEvent.get(), All, clWhite), 160 * 16);
    Form->Free();
}

TEST(kComboBox, HasTheBoundLabelOfTheEdits)
{
    TComboOnForm Fixture(csDropDownList);
    TkComboBox* Combo = Fixture.Combo;
    Combo->SetLeft(120);
    Combo->BoundLabel()->SetCaption("DHCP Timeout");
    Combo->BoundLabel()->SetActive(true);
    TkEditLabel* Label = Combo->BoundLabel()->TheLabel();
    EXPECT_EQ(Label->Left() + Label->Width(), 120 - 4);
    Combo->SetBounds(140, 60, 120, Combo->Height());
    EXPECT_EQ(Label->Left() + Label->Width(), 140 - 4);
    EXPECT_EQ(Label->Top(), 60 + (Combo->Height() - Label->Height()) / 2 - 1);
    Combo->SetVisible(false);
    EXPECT_FALSE(Label->Visible());
    Combo->SetVisible(true);
    Combo->SetEnabled(false);
    EXPECT_FALSE(Label->Enabled());
}

TEST(kComboBox, AnswersTheSkinCommandsOnItsPlainPath)
{
    TComboOnForm Fixture(csDropDownList);
    TkComboBox* Combo = Fixture.Combo;
    EXPECT_EQ(SendCommand(Combo, SMC_ISSKINNED), 1);
    EXPECT_EQ(SendCommand(Combo, SMC_GETAPPLICATION), reinterpret_cast<intptr_t>(Application));
    EXPECT_EQ(SendCommand(Combo, SMC_GETSKININDEX), 0);

    // Its own manager's skin removal gives back the window colours in a new window.
    Combo->SetColor(clYellow);
    Combo->Font()->SetColor(clRed);
    SendCommand(Combo, SMC_REMOVESKIN, 1);
    EXPECT_EQ(Combo->Color(), clYellow);
    HWND Before = Combo->Handle();
    SendCommand(Combo, SMC_REMOVESKIN, 0);
    EXPECT_EQ(Combo->Color(), clWindow);
    EXPECT_EQ(Combo->Font()->Color(), clWindowText);
    EXPECT_NE(Combo->Handle(), Before);
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Combo->Items()->Count(), 5);
}

TEST(kComboBox, LooksLikeThePlatformsComboBox)
{
    for (TComboBoxStyle Style : {csDropDown, csDropDownList}) {
        TForm* Form = MakeForm(360, 80);
        auto* Plain = Place<TComboBox>(Form, 8, 8, 160, 21);
        auto* Skinned = Place<TkComboBox>(Form, 180, 8, 160, 21);
        for (TCustomComboBox* Combo : {static_cast<TCustomComboBox*>(Plain), static_cast<TCustomComboBox*>(Skinned)}) {
            Combo->SetStyle(Style);
            for (const char* Text : Timeouts)
                Combo->Items()->Add(Text);
        }
        auto* Other = Place<TEdit>(Form, 8, 50, 60, 21);
        Form->Show();
        // The focus leaves before the item is chosen: a box that holds it when its item is
        // chosen shows the edit part's text selected, also after the focus has left.
        Other->SetFocus();
        for (TCustomComboBox* Combo : {static_cast<TCustomComboBox*>(Plain), static_cast<TCustomComboBox*>(Skinned)})
            Combo->SetItemIndex(2);
        Pump();
        TBitmapPtr PlainImage = PrintImage(Plain->Handle());
        TBitmapPtr SkinnedImage = PrintImage(Skinned->Handle());
        EXPECT_TRUE(SamePixels(PlainImage.get(), SkinnedImage.get())) << StyleName(Style);
        // The list style paints the item's text itself (the edit part is a window of its own).
        const TRect Text{4, 4, 60, SkinnedImage->Height() - 4};
        if (Style == csDropDownList) {
            EXPECT_GT(CountColor(SkinnedImage.get(), Text, ColorToRGB(clWindowText)), 10);
        }
        Form->Free();
    }
}

TEST(kComboBox, TheTestSkinShowsItsSectionAndItsArrowInEachState)
{
    skinlook::TSkinnedLook Skin;
    TComboOnForm Fixture(csDropDownList);
    TkComboBox* Combo = Fixture.Combo;
    Combo->SetItemIndex(-1);
    ASSERT_TRUE(Combo->SkinData()->Skinned());
    EXPECT_EQ(Combo->ArrowHeight(), 8);
    const int Middle = Combo->Height() / 2;
    const TRect Button = Combo->ButtonRect();
    const TPoint Arrow{Button.Left + (Button.Right - Button.Left - 8) / 2, (Combo->Height() - 8) / 2};
    struct TCase {
        const char* Name;
        std::function<void(TComboOnForm&)> Enter;
        int State;
        int ArrowCell;
    };
    const TCase Cases[] = {
        {"normal", [](TComboOnForm&) {}, 0, 0},
        {"hot", [](TComboOnForm& F) { F.Combo->Perform(CM_MOUSEENTER, 0, 0); }, 1, 1},
        {"list showing", [](TComboOnForm& F) { F.Combo->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_DROPDOWN), 0); }, 1, 2},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Enter(Fixture);
        Combo->SkinData()->BGChanged = true;
        EXPECT_EQ(skinlook::WindowPixel(Combo, 1, Middle), skinlook::BorderOfState(C.State));
        EXPECT_EQ(skinlook::WindowPixel(Combo, 40, Middle), C.State ? TColor(0xAAAAAA) : TColor(0x999999));
        EXPECT_EQ(skinlook::WindowPixel(Combo, Arrow.X + 3, Arrow.Y + 4), skinfixture::GlyphPixel(C.ArrowCell, 3, 4));
    }
    Combo->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), 0);
    EXPECT_FALSE(Combo->ListShowing());

    // Skin command 14 asks a skinned combo box whether its list is dropped down.
    EXPECT_EQ(SendMessageA(Combo->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_MENUBORDER), 0), 0);
    Combo->SetDroppedDown(true);
    EXPECT_EQ(SendMessageA(Combo->Handle(), SM_SKINCMD, SkinCommandWParam(SMC_MENUBORDER), 0), 1);
    Combo->SetDroppedDown(false);

    Skin.Remove();
    EXPECT_FALSE(Combo->SkinData()->Skinned());
    EXPECT_NE(skinlook::WindowPixel(Combo, 40, Middle), TColor(0x999999));
    EXPECT_EQ(Combo->ArrowHeight(), 16);
}

TEST(kComboBox, AListThatHasToScrollIsSkinnedWhileTheSkinLasts)
{
    struct TCase {
        const char* Name;
        bool Skinned;
        int MoreItems;   // beyond the five time-outs; DropDownCount is 16
        bool ListSkinned;
    };
    const TCase Cases[] = {
        {"skinned, list scrolls", true, 12, true},
        {"skinned, all items fit", true, 11, false},
        {"plain, list scrolls", false, 12, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::optional<skinlook::TSkinnedLook> Skin;
        if (Case.Skinned)
            Skin.emplace();
        TComboOnForm Fixture(csDropDownList);
        TkComboBox* Combo = Fixture.Combo;
        for (int I = 0; I < Case.MoreItems; ++I)
            Combo->Items()->Add("Item " + std::to_string(I));
        Combo->SetDroppedDown(true);
        Pump();
        const HWND List = Combo->ListHandle();
        EXPECT_EQ(Combo->ListSubclass() != nullptr, Case.ListSkinned);
        EXPECT_EQ(GetWndSubclass(List) != nullptr, Case.ListSkinned);
        if (!Case.ListSkinned)
            continue;
        TskComboListWnd* Subclass = Combo->ListSubclass();
        EXPECT_EQ(Combo->SkinnedListHandle(), List);
        EXPECT_EQ(GetWndSubclass(List), Subclass);
        EXPECT_FALSE(Subclass->SimpleStyle);
        Combo->SetDroppedDown(false);
        Combo->SetDroppedDown(true);
        Pump();
        EXPECT_EQ(Combo->ListSubclass(), Subclass) << "one subclass per list window";
        Combo->SetDroppedDown(false);

        Skin->Remove();
        EXPECT_EQ(Combo->ListSubclass(), nullptr);
        EXPECT_EQ(Combo->SkinnedListHandle(), nullptr);
        Combo->SetDroppedDown(true);
        Pump();
        EXPECT_EQ(GetWndSubclass(Combo->ListHandle()), nullptr) << "the plain list after the skin";
    }
}

TEST(kComboBox, SkinnedItTakesTheSectionsColoursUnlessItsOwnWereSet)
{
    skinlook::TSkinnedLook Skin;
    const TColor Section = TColor(0x999999);
    struct TCase {
        const char* Name;
        bool OwnColour;
        TColor Expected;
    };
    const TCase Cases[] = {{"section colours", false, Section}, {"its own colour", true, clYellow}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TComboOnForm Fixture(csDropDownList);
        TkComboBox* Combo = Fixture.Combo;
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        Combo->SkinData()->SetCustomColor(C.OwnColour);
        Combo->SetColor(clYellow);
        Combo->Font()->SetColor(clRed);
        Combo->Loaded();
        EXPECT_EQ(Combo->Color(), C.Expected);
        EXPECT_EQ(Combo->Font()->Color(), clBlack);
        // A refresh of the skin brings them back after a change.
        Combo->SetColor(clYellow);
        Combo->Font()->SetColor(clRed);
        SendCommand(Combo, SMC_REFRESH, reinterpret_cast<intptr_t>(Skin.Manager));
        EXPECT_EQ(Combo->Color(), C.Expected);
        EXPECT_EQ(Combo->Font()->Color(), clBlack);
    }
}

TEST(kComboBox, SkinnedAndOwnerDrawnItsEditPartShowsTheImageWithTheItemOverIt)
{
    skinlook::TSkinnedLook Skin;
    TComboOnForm Fixture(csOwnerDrawFixed);
    TkComboBox* Combo = Fixture.Combo;
    ASSERT_TRUE(Combo->SkinData()->Skinned());
    const int Middle = Combo->Height() / 2;
    // Asked for its edit part, it answers with its image unless the item has the focus.
    auto Draw = [&](UINT ItemState) {
        TBitmapPtr Picture(New<TBitmap>());
        Picture->SetPixelFormat(pf24bit);
        Picture->SetSize(Combo->Width(), Combo->Height());
        DRAWITEMSTRUCT Item{};
        Item.CtlType = ODT_COMBOBOX;
        Item.itemID = 1;
        Item.itemAction = ODA_DRAWENTIRE;
        Item.itemState = ItemState;
        Item.hwndItem = Combo->Handle();
        Item.hDC = Picture->Canvas()->Handle();
        Item.rcItem = {3, 3, Combo->ButtonRect().Left, Combo->Height() - 3};
        Combo->Perform(CN_DRAWITEM, 0, reinterpret_cast<intptr_t>(&Item));
        return Picture;
    };
    TBitmapPtr Unfocused = Draw(ODS_COMBOBOXEDIT);
    EXPECT_EQ(Unfocused->Canvas()->Pixels(1, Middle), skinlook::BorderOfState(0));
    EXPECT_EQ(Unfocused->Canvas()->Pixels(Combo->Width() - 30, Middle), TColor(0x999999));
    TBitmapPtr Focused = Draw(ODS_COMBOBOXEDIT | ODS_FOCUS | ODS_SELECTED);
    EXPECT_EQ(Focused->Canvas()->Pixels(Combo->ButtonRect().Left - 4, Middle), ColorToRGB(clHighlight));

    // With OnDrawItem the current item is drawn into the image the window shows, unfocused
    // and focused, also while read-only: the image itself holds no item then.
    Combo->OnDrawItem = [Combo](TWinControl*, int, TRect Rect, TOwnerDrawState) {
        Combo->Canvas()->Brush()->SetColor(clRed);
        Combo->Canvas()->FillRect(Rect);
    };
    for (const bool ReadOnly : {false, true}) {
        for (const bool Focus : {false, true}) {
            SCOPED_TRACE(std::string(ReadOnly ? "read-only" : "editable") + (Focus ? ", focused" : ""));
            Combo->SetReadOnly(ReadOnly);
            if (Focus)
                Combo->SetFocus();
            else
                Fixture.Other->SetFocus();
            Pump();
            Combo->SkinData()->BGChanged = true;
            EXPECT_EQ(skinlook::WindowPixel(Combo, 20, Middle), clRed);
            if (!Focus) {
                EXPECT_EQ(skinlook::WindowPixel(Combo, 1, Middle), skinlook::BorderOfState(0));
            }
        }
    }
}

TEST(kComboBox, TheTestSkinShowsFocusDisabledAndRightToLeftAndPrintsAsItShows)
{
    skinlook::TSkinnedLook Skin;
    struct TCase {
        const char* Name;
        TComboBoxStyle Style;
        bool Focus;
        bool Enabled;
        bool RightToLeft;
        TColor Inside;  // left of the button, in the text rectangle
    };
    const TColor Section = TColor(0x999999);
    const TColor Highlight = ColorToRGB(clHighlight);
    const TCase Cases[] = {
        {"list style focused", csDropDownList, true, true, false, Highlight},
        {"list style disabled", csDropDownList, false, false, false, TColor(0)},
        {"list style right to left", csDropDownList, false, true, true, Section},
        {"list style right to left focused", csDropDownList, true, true, true, Highlight},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TComboOnForm Fixture(C.Style);
        TkComboBox* Combo = Fixture.Combo;
        Combo->SetItemIndex(-1);
        if (C.RightToLeft)
            Combo->SetBiDiMode(bdRightToLeft);
        Combo->SetEnabled(C.Enabled);
        if (C.Focus)
            Combo->SetFocus();
        Pump();
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        const int Middle = Combo->Height() / 2;
        const TRect Button = Combo->ButtonRect();
        EXPECT_EQ(Button.Left, C.RightToLeft ? 2 : Combo->Width() - GetSystemMetrics(SM_CXVSCROLL) - 3);
        const TPoint Arrow{Button.Left + (Button.Right - Button.Left - 8) / 2, (Combo->Height() - 8) / 2};
        const int TextX = C.RightToLeft ? Combo->Width() - 12 : 12;
        TBitmapPtr Shown = ScreenImage(Combo->Handle());
        if (C.Enabled) {
            EXPECT_EQ(Shown->Canvas()->Pixels(TextX, Middle), C.Inside);
            EXPECT_EQ(Shown->Canvas()->Pixels(Arrow.X + 3, Arrow.Y + 4),
                      skinfixture::GlyphPixel(C.Focus ? 1 : 0, 3, 4));
        } else {
            // Blended into the white form: lighter than the section, and no longer the arrow.
            const TColor Faded = Shown->Canvas()->Pixels(TextX, Middle);
            EXPECT_GT(Faded & 0xFF, Section & 0xFF);
            EXPECT_NE(Shown->Canvas()->Pixels(Arrow.X + 3, Arrow.Y + 4), skinfixture::GlyphPixel(0, 3, 4));
        }
        // A print gives what the screen shows.
        TBitmapPtr Printed = PrintImage(Combo->Handle());
        EXPECT_EQ(Printed->Canvas()->Pixels(TextX, Middle), Shown->Canvas()->Pixels(TextX, Middle));
        EXPECT_EQ(Printed->Canvas()->Pixels(Arrow.X + 3, Arrow.Y + 4),
                  Shown->Canvas()->Pixels(Arrow.X + 3, Arrow.Y + 4));
        EXPECT_EQ(Printed->Canvas()->Pixels(1, Middle), Shown->Canvas()->Pixels(1, Middle));
    }
}

// The text of a drop-down box stays where it is while the focus comes and goes, also in a
// read-only box, whose edit part the user cannot type into; a list-style box shows it in
// the same place.
TEST(kComboBox, TheTextStaysInItsPlaceWhileTheFocusComesAndGoes)
{
    skinlook::TSkinnedLook Skin;
    // Where the platform's edit part of an editable box shows the text while it has the
    // focus (the caret, at the text's start, is left out).
    TInkBounds Edited;
    {
        TComboOnForm Fixture(csDropDown);
        TkComboBox* Combo = Fixture.Combo;
        Combo->SetFocus();
        Combo->SetSelLength(0);
        Edited =
            InkBoundsOf(ScreenImage(Combo->Handle()).get(), {8, 3, Combo->ButtonRect().Left - 1, Combo->Height() - 3});
        ASSERT_GT(Edited.Count, 10);
    }
    struct TCase {
        TComboBoxStyle Style;
        bool ReadOnly;
    };
    for (const TCase& C : {TCase{csDropDown, false}, TCase{csDropDown, true}, TCase{csDropDownList, false},
                           TCase{csDropDownList, true}}) {
        SCOPED_TRACE(StyleName(C.Style) + (C.ReadOnly ? " read-only" : ""));
        TComboOnForm Fixture(C.Style, C.ReadOnly);
        TkComboBox* Combo = Fixture.Combo;
        const TRect Inside{8, 3, Combo->ButtonRect().Left - 1, Combo->Height() - 3};
        const auto Shown = [&] { return InkBoundsOf(ScreenImage(Combo->Handle()).get(), Inside); };
        const TInkBounds Before = Shown();
        Combo->SetFocus();
        if (C.Style == csDropDown)
            Combo->SetSelLength(0);
        // A focused list-style box shows its text highlighted: light on dark.
        const TInkBounds Focused = C.Style == csDropDown ? Shown() : Before;
        Fixture.Other->SetFocus();
        const TInkBounds After = Shown();
        for (const TInkBounds& Ink : {Before, Focused, After}) {
            EXPECT_GT(Ink.Count, 10);
            EXPECT_EQ(Ink.Top, Edited.Top);
        }
        EXPECT_EQ(Before.Count, After.Count);
    }
}

// A skinned owner-drawn box whose OnDrawItem fails while it prints is printed by the
// platform instead: its edit part from the image, and no error reaches the user.
TEST(kComboBox, APrintThatFailsIsLeftToThePlatform)
{
    skinlook::TSkinnedLook Skin;
    TComboOnForm Fixture(csOwnerDrawFixed);
    TkComboBox* Combo = Fixture.Combo;
    bool Fails = false;
    Combo->OnDrawItem = [&Fails](TWinControl*, int, TRect, TOwnerDrawState) {
        if (Fails)
            throw Exception("No item");
    };
    Pump();
    Combo->SkinData()->BGChanged = true;
    Fails = true;
    TBitmapPtr Printed = PrintImage(Combo->Handle());
    Fails = false;
    EXPECT_TRUE(ScriptedDialogs().Calls().empty());
    EXPECT_EQ(Printed->Canvas()->Pixels(20, Combo->Height() / 2), TColor(0x999999));
}

// An owner-drawn box's items are written in its reading order.
TEST(kComboBox, OwnerDrawnItemsOfARightToLeftBoxAreWrittenRightToLeft)
{
    TForm* Form = MakeForm(200, 80);
    auto* Combo = Place<TkComboBox>(Form, 8, 8, 160, 21);
    Combo->SetStyle(csOwnerDrawFixed);
    Combo->SetColor(clWhite);
    Combo->Font()->SetColor(clBlack);
    // A neutral run before a left-to-right letter: right to left, the letter comes first.
    const std::string Item = "----I";
    Combo->Items()->Add(Item);
    Form->Show();
    Combo->SetItemIndex(0);
    const TRect All{0, 0, 160, 16};
    const auto Picture = [] {
        TBitmapPtr P(New<TBitmap>());
        P->SetPixelFormat(pf24bit);
        P->SetSize(160, 16);
        return P;
    };
    // The text as the platform writes it in either reading order.
    const auto Written = [&](UINT Order) {
        TBitmapPtr P = Picture();
        HDC DC = P->Canvas()->Handle();
        SelectObject(DC, Combo->Font()->Handle());
        SetTextColor(DC, RGB(0, 0, 0));
        SetBkColor(DC, RGB(255, 255, 255));
        const RECT R{0, 0, 160, 16};
        ExtTextOutA(DC, 1, 1, ETO_CLIPPED | ETO_OPAQUE | Order, &R, Item.data(), UINT(Item.size()), nullptr);
        return P;
    };
    TBitmapPtr LeftToRight = Written(0);
    TBitmapPtr RightToLeft = Written(ETO_RTLREADING);
    ASSERT_FALSE(SamePixels(LeftToRight.get(), RightToLeft.get()));
    for (const bool Mirrored : {false, true}) {
        SCOPED_TRACE(Mirrored ? "right to left" : "left to right");
        Combo->SetBiDiMode(Mirrored ? bdRightToLeft : bdLeftToRight);
        TBitmapPtr Drawn = Picture();
        DRAWITEMSTRUCT Draw{};
        Draw.CtlType = ODT_COMBOBOX;
        Draw.itemID = 0;
        Draw.itemAction = ODA_DRAWENTIRE;
        Draw.hwndItem = Combo->Handle();
        Draw.hDC = Drawn->Canvas()->Handle();
        Draw.rcItem = {All.Left, All.Top, All.Right, All.Bottom};
        Combo->Perform(CN_DRAWITEM, 0, reinterpret_cast<intptr_t>(&Draw));
        EXPECT_TRUE(SamePixels(Drawn.get(), Mirrored ? RightToLeft.get() : LeftToRight.get()));
    }
    Form->Free();
}

// A skinned owner-drawn box without a drawing handler shows its item highlighted while it
// has the focus, and plain again once the focus has left it.
TEST(kComboBox, ASkinnedOwnerDrawnItemLosesItsHighlightWithTheFocus)
{
    for (const TComboBoxStyle Style : {csOwnerDrawFixed, csOwnerDrawVariable}) {
        SCOPED_TRACE(StyleName(Style));
        skinlook::TSkinnedLook Skin;
        TComboOnForm Fixture(Style);
        TkComboBox* Combo = Fixture.Combo;
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        const auto Count = [Combo](TColor Colour) {
            const TPixels Shown = ScreenPixels(Combo->Handle(), TPrintArea::Window);
            return std::count(Shown.Bits.begin(), Shown.Bits.end(), PixelOf(ColorToRGB(Colour)));
        };
        Combo->SetFocus();
        Pump();
        EXPECT_GT(Count(clHighlight), 100);
        Fixture.Other->SetFocus();
        Pump();
        EXPECT_EQ(Count(clHighlight), 0);
        EXPECT_GT(Count(Combo->Font()->Color()), 10);
    }
}

// A skinned owner-drawn box draws its current item between its frame and its button, on
// whichever side the button stands.
TEST(kComboBox, ASkinnedOwnerDrawnItemFillsThePlaceBesideTheButton)
{
    for (const TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(Mode == bdLeftToRight ? "left to right" : "right to left");
        skinlook::TSkinnedLook Skin;
        TComboOnForm Fixture(csOwnerDrawFixed);
        TkComboBox* Combo = Fixture.Combo;
        Combo->SetBiDiMode(Mode);
        std::optional<TRect> Drawn;
        Combo->OnDrawItem = [&Drawn](TWinControl*, int, TRect Rect, TOwnerDrawState State) {
            if (State.Contains(odComboBoxEdit))
                Drawn = Rect;
        };
        Combo->Invalidate();
        Pump();
        ASSERT_TRUE(Drawn.has_value());
        const TRect Button = Combo->ButtonRect();
        EXPECT_EQ(Drawn->Width(), Combo->Width() - Button.Width() - 6);
        EXPECT_EQ(Drawn->Top, 3);
        EXPECT_EQ(Drawn->Bottom, Combo->Height() - 3);
        EXPECT_TRUE(Drawn->Right <= Button.Left || Drawn->Left >= Button.Right);
    }
}

// A skinned box that reads right to left, its button on the left, writes its text inside its
// focus rectangle: the columns from that rectangle's right edge to the box's edge show what
// they show with no text at all.
TEST(kComboBox, ASkinnedBoxReadingRightToLeftKeepsItsTextOffItsFrame)
{
    for (const TComboBoxStyle Style : {csDropDownList, csOwnerDrawFixed}) {
        SCOPED_TRACE(StyleName(Style));
        skinlook::TSkinnedLook Skin;
        TPixels Shown[2];
        for (const bool WithText : {true, false}) {
            TComboOnForm Fixture(Style);
            TkComboBox* Combo = Fixture.Combo;
            Combo->SetBiDiMode(bdRightToLeft);
            Combo->SetItemIndex(WithText ? 0 : -1);
            Combo->SetFocus();
            Pump();
            ASSERT_TRUE(Combo->SkinData()->Skinned());
            Shown[WithText] = ScreenPixels(Combo->Handle(), TPrintArea::Window);
        }
        int Differ = 0;
        for (int Y = 0; Y < Shown[0].Height; ++Y)
            for (int X = Shown[0].Width - 4; X < Shown[0].Width; ++X)
                Differ += Shown[1].At(X, Y) != Shown[0].At(X, Y);
        EXPECT_EQ(Differ, 0);
    }
}

// Skinned, the box counts as focused while its skin state says so; without the skin only
// the focus counts.
TEST(kComboBox, FocusedAnswersWithTheSkinsFocusWhileSkinned)
{
    std::optional<skinlook::TSkinnedLook> Skin;
    Skin.emplace();
    TComboOnForm Fixture(csDropDownList);
    TkComboBox* Combo = Fixture.Combo;
    ASSERT_TRUE(Combo->SkinData()->Skinned());
    EXPECT_FALSE(Combo->Focused());
    Combo->SkinData()->Focused = true;
    EXPECT_TRUE(Combo->Focused());
    Skin->Remove();
    Combo->SkinData()->Focused = true;
    EXPECT_FALSE(Combo->Focused());
    Combo->SetFocus();
    EXPECT_TRUE(Combo->Focused());
}

// A caller that holds the box as a platform control (the form's focus code, the skin's
// active control) gets the box's own answer: focused while its edit part has the focus,
// and while skinned also while its skin state says so.
// The focus leaving the box for another program's window leaves its form's active control
// as it was (no CM_EXIT): the box, whichever of its windows held the focus, then looks and
// answers unfocused all the same, and focused again when the focus comes back.
TEST(kComboBox, ASkinnedBoxWhoseFocusGoesToAnotherWindowLooksAndAnswersUnfocused)
{
    TSecondWindow Second;
    skinlook::TSkinnedLook Skin;
    for (const TComboBoxStyle Style : {csDropDown, csDropDownList}) {
        for (const bool Open : {false, true}) {
            SCOPED_TRACE(StyleName(Style) + (Open ? ", its list open" : ""));
            TComboOnForm Fixture(Style);
            TkComboBox* Combo = Fixture.Combo;
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            Combo->SetFocus();
            Pump();
            if (Open)
                Combo->SetDroppedDown(true);
            Pump();
            ASSERT_EQ(skinlook::WindowPixel(Combo, 1, 10), skinlook::BorderOfState(1));
            Second.TakeFocus();
            Pump();
            EXPECT_FALSE(Combo->DroppedDown());
            EXPECT_FALSE(Combo->Focused());
            EXPECT_EQ(skinlook::WindowPixel(Combo, 1, 10), skinlook::BorderOfState(0));
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            Pump();
            EXPECT_TRUE(Combo->Focused());
            EXPECT_EQ(skinlook::WindowPixel(Combo, 1, 10), skinlook::BorderOfState(1));
        }
    }
}

TEST(kComboBox, ThePlatformsTypesAskedWhetherTheBoxIsFocusedGiveItsOwnAnswer)
{
    struct TCase {
        const char* Name;
        bool Skinned;
        TComboBoxStyle Style;
        std::function<void(TkComboBox*)> Focus;
    };
    const TCase Cases[] = {
        {"the edit part focused", false, csDropDown, [](TkComboBox* Combo) { Combo->SetFocus(); }},
        {"the skin state focused", true, csDropDownList, [](TkComboBox* Combo) { Combo->SkinData()->Focused = true; }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::optional<skinlook::TSkinnedLook> Skin;
        if (C.Skinned)
            Skin.emplace();
        TComboOnForm Fixture(C.Style);
        TkComboBox* Combo = Fixture.Combo;
        ASSERT_EQ(Combo->SkinData()->Skinned(), C.Skinned);
        C.Focus(Combo);
        Pump();
        ASSERT_TRUE(Combo->Focused());
        EXPECT_TRUE(static_cast<TCustomComboBox*>(Combo)->Focused());
        EXPECT_TRUE(static_cast<TWinControl*>(Combo)->Focused());
        EXPECT_TRUE(Combo->SkinData()->ControlIsActive());
    }
}

// Where the platform's edit part shows the text in place of the image (a focused editable
// drop-down box, a simple box) a print that asks for the children shows it there too.
TEST(kComboBox, APrintShowsTheTextTheEditPartShows)
{
    skinlook::TSkinnedLook Skin;
    for (TComboBoxStyle Style : {csDropDown, csSimple}) {
        SCOPED_TRACE(StyleName(Style));
        TComboOnForm Fixture(Style);
        TkComboBox* Combo = Fixture.Combo;
        Combo->SetFocus();
        Combo->SetSelLength(0);
        Pump();
        const TRect Inside{8, 3, Combo->ButtonRect().Left - 1, 21 - 3};
        const TInkBounds Shown = InkBoundsOf(ScreenImage(Combo->Handle()).get(), Inside);
        const TInkBounds Printed = InkBoundsOf(PrintImage(Combo->Handle()).get(), Inside);
        ASSERT_GT(Shown.Count, 10);
        EXPECT_EQ(Printed.Count, Shown.Count);
        EXPECT_EQ(Printed.Top, Shown.Top);
    }
}

// The text of a drop-down box stands where the platform's edit part shows it, whatever the
// alignment or reading order: unfocused, hot, focused (the edit part shows it itself) and
// after the focus left, and where a box without the skin has it; the button is drawn on the
// platform's button.
TEST(kComboBox, TheTextOfADropDownBoxStandsWhereItsEditPartShowsIt)
{
    struct TCase {
        const char* Name;
        TBiDiMode BiDiMode;
        TAlignment Alignment;
    };
    const TCase Cases[] = {
        {"left to right", bdLeftToRight, taLeftJustify},
        {"right to left", bdRightToLeft, taLeftJustify},
        {"right-justified", bdLeftToRight, taRightJustify},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Prepared = [&C](TComboOnForm& Fixture) {
            Fixture.Combo->SetBiDiMode(C.BiDiMode);
            Fixture.Combo->SetAlignment(C.Alignment);
            Pump();
        };
        // The platform's edit part, focused, its caret hidden.
        const auto Edited = [](TComboOnForm& Fixture, const TRect& Inside) {
            Fixture.Combo->SetFocus();
            Fixture.Combo->SetSelLength(0);
            HideCaret(Fixture.Combo->EditHandle());
            const TInkBounds Ink = InkBoundsOf(ScreenImage(Fixture.Combo->Handle()).get(), Inside);
            ShowCaret(Fixture.Combo->EditHandle());
            return Ink;
        };
        const auto Parts = [](TkComboBox* Combo) {
            COMBOBOXINFO Info{};
            Info.cbSize = sizeof(Info);
            GetComboBoxInfo(Combo->Handle(), &Info);
            return Info;
        };
        const auto EditRect = [&Parts](TkComboBox* Combo) {
            const RECT Edit = Parts(Combo).rcItem;
            return TRect{Edit.left, 3, Edit.right, Combo->Height() - 3};
        };
        TInkBounds Plain;
        {
            TComboOnForm Fixture(csDropDown);
            Prepared(Fixture);
            Plain = Edited(Fixture, EditRect(Fixture.Combo));
            ASSERT_GT(Plain.Count, 10);
        }
        skinlook::TSkinnedLook Skin;
        TComboOnForm Fixture(csDropDown);
        Prepared(Fixture);
        TkComboBox* Combo = Fixture.Combo;
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        const TRect Inside = EditRect(Combo);
        const RECT PlatformButton = Parts(Combo).rcButton;
        EXPECT_LT(Combo->ButtonRect().Left, PlatformButton.right);
        EXPECT_GT(Combo->ButtonRect().Right, PlatformButton.left);
        const auto Shown = [&] { return InkBoundsOf(ScreenImage(Combo->Handle()).get(), Inside); };
        const TInkBounds Unfocused = Shown();
        Combo->Perform(CM_MOUSEENTER, 0, 0);
        const TInkBounds Hot = Shown();
        Combo->Perform(CM_MOUSELEAVE, 0, 0);
        const TInkBounds Focused = Edited(Fixture, Inside);
        Fixture.Other->SetFocus();
        const TInkBounds Left = Shown();
        for (const TInkBounds& Ink : {Unfocused, Hot, Focused, Left}) {
            EXPECT_EQ(Ink.Left, Plain.Left);
            EXPECT_EQ(Ink.Right, Plain.Right);
            EXPECT_EQ(Ink.Top, Plain.Top);
        }
    }
}

// Every print of the skinned box gives what the screen shows, its parent's and a form's fade
// too, in each style and state:
// still, hot (also under the real pointer), focused (the edit part's caret hidden), its list
// open, disabled, read-only,
// right to left, on a mirrored form (made anew there), owner-drawn by a handler, and a simple box with its list (a plain list box)
// below its edit.
TEST(kComboBox, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        TComboBoxStyle Style;
        std::function<void(TComboOnForm&)> Enter;
        bool ReadOnly = false;
    };
    const auto Focus = [](TComboOnForm& F) {
        F.Combo->SetFocus();
        F.Combo->SetSelLength(0);
        Pump();
        if (F.Combo->EditHandle())
            HideCaret(F.Combo->EditHandle());
    };
    const auto Hot = [](TComboOnForm& F) { F.Combo->Perform(CM_MOUSEENTER, 0, 0); };
    const auto OwnerDraw = [](TComboOnForm& F) {
        TkComboBox* Combo = F.Combo;
        Combo->OnDrawItem = [Combo](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
            Combo->Canvas()->Brush()->SetColor(clRed);
            Combo->Canvas()->FillRect(Rect);
            Combo->Canvas()->TextOut(Rect.Left + 2, Rect.Top, std::to_string(Index));
        };
        Combo->SkinData()->BGChanged = true;
        Combo->Invalidate();
        Pump();
    };
    // The layout's change keeps child windows where they were: the box made anew has its
    // parts where a box made inside the mirrored form has them.
    const auto OnAMirroredForm = [](TComboOnForm& F) {
        skinprint::LayOutRightToLeft(F.Combo);
        F.Combo->RecreateWnd();
        Pump();
    };
    const TCase Cases[] = {
        {"drop-down still", csDropDown, [](TComboOnForm&) {}},
        {"drop-down hot", csDropDown, Hot},
        {"drop-down focused", csDropDown, Focus},
        // The platform's edit draws its field as it takes the focus: the screen shows the
        // box's image over it at once, as the print does.
        {"drop-down read-only focused", csDropDown, Focus, true},
        {"list still", csDropDownList, [](TComboOnForm&) {}},
        {"list hot", csDropDownList, Hot},
        {"list focused", csDropDownList, Focus},
        {"list open", csDropDownList,
         [](TComboOnForm& F) {
             F.Combo->SetDroppedDown(true);
             Pump();
         }},
        {"list disabled", csDropDownList, [](TComboOnForm& F) { F.Combo->SetEnabled(false); }},
        {"list right to left", csDropDownList,
         [](TComboOnForm& F) {
             F.Combo->SetBiDiMode(bdRightToLeft);
             Pump();
         }},
        {"list on a mirrored form", csDropDownList, OnAMirroredForm},
        {"drop-down on a mirrored form", csDropDown, OnAMirroredForm},
        {"drop-down focused on a mirrored form", csDropDown,
         [&](TComboOnForm& F) {
             OnAMirroredForm(F);
             Focus(F);
         }},
        {"list focused on a mirrored form", csDropDownList,
         [&](TComboOnForm& F) {
             OnAMirroredForm(F);
             Focus(F);
         }},
        {"owner-drawn", csOwnerDrawFixed, OwnerDraw},
        {"owner-drawn focused", csOwnerDrawFixed,
         [&](TComboOnForm& F) {
             OwnerDraw(F);
             Focus(F);
         }},
        {"simple", csSimple,
         [](TComboOnForm& F) {
             F.Combo->SetHeight(90);
             Pump();
         }},
        {"simple on a mirrored form", csSimple,
         [&](TComboOnForm& F) {
             F.Combo->SetHeight(90);
             OnAMirroredForm(F);
         }},
        {"simple in a colour of its own on a mirrored form", csSimple,
         [&](TComboOnForm& F) {
             F.Combo->SetHeight(90);
             F.Combo->SetColor(clYellow);
             OnAMirroredForm(F);
         }},
        {"list hot under the pointer", csDropDownList,
         [](TComboOnForm& F) {
             BringToFront(F.Combo->Handle());
             RestOn(F.Combo, {10, 8});
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TComboOnForm Fixture(C.Style, C.ReadOnly);
        ASSERT_TRUE(Fixture.Combo->SkinData()->Skinned());
        C.Enter(Fixture);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Combo) +
                      skinprint::PrintsThroughOthersDiffer(Fixture.Combo),
                  "");
        RestAway();
    }
}

// The open list of a box whose items have to scroll, still and scrolled, with a skin that
// paints its bars and with one that leaves them to the system: each print of the list gives
// the picture the screen shows.
TEST(kComboBox, EveryPrintOfItsOpenListShowsWhatTheScreenShows)
{
    const struct {
        const char* Name;
        bool SkinnedBars;
        bool Scrolled;
    } Cases[] = {{"skinned bars, still", true, false},
                 {"skinned bars, scrolled", true, true},
                 {"system bars, still", false, false},
                 {"system bars, scrolled", false, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        if (C.SkinnedBars)
            Skin.SetSections(skinprint::ScrollBarSections());
        TComboOnForm Fixture(csDropDownList);
        Fixture.Combo->SetDropDownCount(3);
        Fixture.Combo->SetDroppedDown(true);
        Pump();
        ASSERT_NE(Fixture.Combo->ListSubclass(), nullptr);
        COMBOBOXINFO Info{};
        Info.cbSize = sizeof(Info);
        ASSERT_TRUE(GetComboBoxInfo(Fixture.Combo->Handle(), &Info));
        if (C.Scrolled)
            SendMessageA(Info.hwndList, WM_VSCROLL, SB_PAGEDOWN, 0);
        Pump();
        EXPECT_EQ(PrintsDifferFromScreen(Info.hwndList), "");
    }
}

// A click on the button of a box whose items have to scroll opens its list, which stays
// open with the focus in the box, whether the skin paints the list's bars or leaves them to
// the system (whose bar is drawn with the frame).
TEST(kComboBox, ItsListOpenedByAClickStaysOpenWithTheFocusInTheBox)
{
    for (bool SkinnedBars : {true, false}) {
        SCOPED_TRACE(SkinnedBars ? "skinned bars" : "system bars");
        skinlook::TSkinnedLook Skin;
        if (SkinnedBars)
            Skin.SetSections(skinprint::ScrollBarSections());
        TComboOnForm Fixture(csDropDownList);
        Fixture.Combo->SetDropDownCount(3);
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        ClickAt(Fixture.Combo->Handle(), {Fixture.OnButton().X, Fixture.OnButton().Y});
        Pump();
        EXPECT_TRUE(Fixture.Combo->DroppedDown());
        EXPECT_EQ(GetFocus(), Fixture.Combo->Handle());
        EXPECT_EQ(GetActiveWindow(), Fixture.Form->Handle());
    }
}

// A press on the down arrow of the open list's bar, let go on the bar, slid off the list and
// let go beside it, or slid onto its items and let go there, ends as the press of a bar: the
// list stays open where the press scrolled it, the box keeps its choice and its program hears
// no release, click or change; so whether the skin paints the bar or leaves it to the system.
TEST(kComboBox, APressOnItsOpenListsBarLetGoAnywhereLeavesTheChoiceAndTheView)
{
    enum class TEnd { OnTheBar, Beside, OnTheItems };
    const struct {
        const char* Name;
        TEnd End;
    } Ends[] = {{"let go on the bar", TEnd::OnTheBar},
                {"slid off and let go beside the list", TEnd::Beside},
                {"slid onto the items and let go there", TEnd::OnTheItems}};
    for (const bool SkinnedBars : {true, false})
        for (const auto& End : Ends) {
            SCOPED_TRACE(std::string(SkinnedBars ? "skinned bars, " : "system bars, ") + End.Name);
            skinlook::TSkinnedLook Skin;
            if (SkinnedBars)
                Skin.SetSections(skinprint::ScrollBarSections());
            TComboOnForm Fixture(csDropDownList);
            TkComboBox* Combo = Fixture.Combo;
            Combo->SetDropDownCount(3);
            int Heard = 0;
            Combo->OnMouseUp = [&Heard](TObject*, TMouseButton, TShiftState, int, int) { ++Heard; };
            Combo->OnClick = [&Heard](TObject*) { ++Heard; };
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            ClickAt(Combo->Handle(), {Fixture.OnButton().X, Fixture.OnButton().Y});
            Pump();
            ASSERT_TRUE(Combo->DroppedDown());
            ASSERT_NE(Combo->ListSubclass(), nullptr);
            // The click that opened the list is the program's to hear.
            Heard = 0;
            const HWND List = Combo->ListHandle();
            const LRESULT Opened = SendMessageA(List, LB_GETTOPINDEX, 0, 0);
            RECT W{};
            GetWindowRect(List, &W);
            PressAt(List, FramePointToClient(List, {W.right - W.left - 8, W.bottom - W.top - 6}));
            Pump();
            const LRESULT Top = SendMessageA(List, LB_GETTOPINDEX, 0, 0);
            EXPECT_EQ(Top, Opened + 1) << "the press scrolls a row";
            if (End.End == TEnd::Beside)
                MoveTo(Fixture.Form->Handle(), {250, 150});
            else if (End.End == TEnd::OnTheItems)
                MoveTo(List, {10, 5});
            Pump();
            ReleaseButton();
            Pump();
            EXPECT_EQ(SendMessageA(List, LB_GETTOPINDEX, 0, 0), Top);
            EXPECT_TRUE(Combo->DroppedDown());
            EXPECT_EQ(Combo->ItemIndex(), 1);
            EXPECT_EQ(Fixture.Changes, 0);
            EXPECT_EQ(Heard, 0) << "the program heard a release or a click";
        }
}

// The open list of a box whose items have to scroll, with a skin that leaves its bars to the
// system, scrolled by the user's keys and wheel: the system draws its bar anew as the list
// scrolls, and the skinned frame still shows all round it.
TEST(kComboBox, ItsOpenListScrolledByTheKeysOrTheWheelKeepsItsSkinnedFrame)
{
    const struct {
        const char* Name;
        std::function<void(TComboOnForm&)> Scroll;
    } Cases[] = {
        {"End", [](TComboOnForm&) { PressKey(VK_END); }},
        {"Home", [](TComboOnForm&) { PressKey(VK_HOME); }},
        {"wheel",
         [](TComboOnForm& F) {
             WheelAt(F.Combo->Handle(), {20, 10}, -1);
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TComboOnForm Fixture(csDropDownList);
        Fixture.Combo->SetDropDownCount(3);
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        ClickAt(Fixture.Combo->Handle(), {Fixture.OnButton().X, Fixture.OnButton().Y});
        ASSERT_TRUE(Fixture.Combo->DroppedDown());
        COMBOBOXINFO Info{};
        Info.cbSize = sizeof(Info);
        ASSERT_TRUE(GetComboBoxInfo(Fixture.Combo->Handle(), &Info));
        const int Before = GetScrollPos(Info.hwndList, SB_VERT);
        C.Scroll(Fixture);
        Pump();
        ASSERT_TRUE(Fixture.Combo->DroppedDown());
        ASSERT_NE(GetScrollPos(Info.hwndList, SB_VERT), Before);
        EXPECT_EQ(PrintsDifferFromScreen(Info.hwndList), "");
    }
}

// A skinned box that neither has the focus nor is hot, whose items or style the program
// changes while it is shown, shows what a box made with the change shows: no text once its
// items or its selected item are gone, the text in its place for the new style.
TEST(kComboBox, AChangeOfItsItemsOrStyleInCodeReachesTheScreen)
{
    struct TCase {
        const char* Name;
        TComboBoxStyle Style;
        std::function<void(TkComboBox*)> Change;
    };
    const TCase Cases[] = {
        {"a list's items cleared", csDropDownList, [](TkComboBox* Combo) { Combo->Items()->Clear(); }},
        {"a list's selected item deleted", csDropDownList, [](TkComboBox* Combo) { Combo->Items()->Delete(1); }},
        {"a list made a drop-down box", csDropDownList, [](TkComboBox* Combo) { Combo->SetStyle(csDropDown); }},
        {"a drop-down box made a list", csDropDown, [](TkComboBox* Combo) { Combo->SetStyle(csDropDownList); }},
        {"a list's selection changed while the box is hidden", csDropDownList,
         [](TkComboBox* Combo) {
             Combo->SetVisible(false);
             Combo->SetItemIndex(3);
             Combo->SetVisible(true);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TPixels Shown[2];
        for (int Made = 0; Made < 2; ++Made) {
            TForm* Form = MakeForm(300, 200);
            auto* Combo = Place<TkComboBox>(Form, 8, 8, 160, 21);
            auto* Other = Place<TEdit>(Form, 8, 150, 100, 21);
            Combo->SetStyle(C.Style);
            for (const char* Text : Timeouts)
                Combo->Items()->Add(Text);
            Form->Show();
            Combo->SetItemIndex(1);
            if (Made)
                C.Change(Combo);
            Other->SetFocus();
            Pump();
            ASSERT_TRUE(Combo->SkinData()->Skinned());
            ASSERT_TRUE(BringToFront(Form->Handle()));
            if (!Made) {
                C.Change(Combo);
                Pump();
            }
            Shown[Made] = ScreenPixels(Combo->Handle(), TPrintArea::Window);
            Form->Free();
        }
        EXPECT_EQ(PixelsDiffer(Shown[0], Shown[1]), "");
    }
}

// A drop-down box's text with control characters shows in its image as its edit part shows it
// once focused: in one line, the characters themselves unseen.
TEST(kComboBox, ADropDownBoxShowsControlCharactersAsItsEditPartDoes)
{
    for (const char* Text : {"a\tb\tc", "one\r\ntwo"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(Text)));
        skinlook::TSkinnedLook Skin;
        TComboOnForm F(csDropDown);
        F.Combo->SetColor(clWhite);
        F.Combo->Font()->SetColor(clBlack);
        F.Combo->SetText(Text);
        F.Combo->SetFocus();
        Pump();
        F.Other->SetFocus();
        Pump();
        ASSERT_TRUE(BringToFront(F.Form->Handle()));
        const TRect Inside{3, 3, F.Combo->ButtonRect().Left - 1, F.Combo->Height() - 3};
        const TInkBounds Still = InkBoundsOf(ScreenImage(F.Combo->Handle()).get(), Inside);
        F.Combo->SetFocus();
        F.Combo->SetSelLength(0);
        Pump();
        HideCaret(F.Combo->EditHandle());
        const TInkBounds Focused = InkBoundsOf(ScreenImage(F.Combo->Handle()).get(), Inside);
        ShowCaret(F.Combo->EditHandle());
        EXPECT_EQ(Still.Count, Focused.Count);
        EXPECT_EQ(Still.Left, Focused.Left);
        EXPECT_EQ(Still.Right, Focused.Right);
        EXPECT_EQ(Still.Top, Focused.Top);
    }
}

// A box made inside a form laid out right to left shows its left-to-right look mirrored, as
// every other skinned control and the system's own box do there: its button at the left,
// its text at the right, reading as written, and every print gives that picture. A real
// click on the button it shows there opens the list. So does an owner-drawn box (its item
// drawn by a handler, or the box's own item text) and a box that itself reads right to left.
TEST(kComboBox, OnAMirroredFormItShowsItsLeftToRightLookMirroredAndItsButtonOpensTheList)
{
    // The item in the colours the box gives, written from the start of its rectangle.
    const auto DrawnByHandler = [](TkComboBox* Combo) {
        Combo->OnDrawItem = [Combo](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
            Combo->Canvas()->FillRect(Rect);
            Combo->Canvas()->TextOut(Rect.Left + 2, Rect.Top + 1, Combo->Items()->Strings(Index));
        };
    };
    const auto ReadsRightToLeft = [](TkComboBox* Combo) { Combo->SetBiDiMode(bdRightToLeft); };
    const struct {
        const char* Name;
        TComboBoxStyle Style;
        bool Hot;
        bool Focused = false;
        std::function<void(TkComboBox*)> Prepare = [](TkComboBox*) {};
    } Cases[] = {
        {"drop-down still", csDropDown, false},
        {"drop-down hot", csDropDown, true},
        {"list still", csDropDownList, false},
        {"list hot", csDropDownList, true},
        {"list focused", csDropDownList, false, true},
        {"owner-drawn by a handler", csOwnerDrawFixed, false, false, DrawnByHandler},
        {"owner-drawn by a handler, focused", csOwnerDrawFixed, false, true, DrawnByHandler},
        {"owner-drawn variable by a handler, focused", csOwnerDrawVariable, false, true, DrawnByHandler},
        {"owner-drawn without a handler", csOwnerDrawFixed, false},
        {"owner-drawn without a handler, focused", csOwnerDrawFixed, false, true},
        {"list reading right to left", csDropDownList, false, false, ReadsRightToLeft},
        {"list reading right to left, focused", csDropDownList, false, true, ReadsRightToLeft},
        {"owner-drawn without a handler reading right to left, focused", csOwnerDrawFixed, false, true,
         ReadsRightToLeft},
        {"drop-down reading right to left", csDropDown, false, false, ReadsRightToLeft},
        {"owner-drawn by a handler reading right to left", csOwnerDrawFixed, false, false,
         [&](TkComboBox* Combo) {
             DrawnByHandler(Combo);
             ReadsRightToLeft(Combo);
         }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TPixels Shown[2];
        COLORREF Text = 0;
        int ButtonFromLeft = 0;
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(Mirrored ? "mirrored" : "left to right");
            TComboOnForm Fixture(C.Style);
            TkComboBox* Combo = Fixture.Combo;
            C.Prepare(Combo);
            Combo->Invalidate();
            if (Mirrored) {
                skinprint::LayOutRightToLeft(Combo);
                // The layout's change keeps child windows where they were: the box made anew
                // has its parts where a box made right to left has them.
                Combo->RecreateWnd();
            }
            Pump();
            ASSERT_TRUE(Combo->SkinData()->Skinned());
            if (C.Hot)
                Combo->Perform(CM_MOUSEENTER, 0, 0);
            if (C.Focused)
                Combo->SetFocus();
            Pump();
            Text = ColorToRGB(C.Focused ? clHighlightText : Combo->Font()->Color());
            Shown[Mirrored] = ScreenPixels(Combo->Handle(), TPrintArea::Window);
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(Combo), "");
            if (C.Hot)
                Combo->Perform(CM_MOUSELEAVE, 0, 0);
            // Where the left-to-right button shows, or its mirror place.
            RECT Box{};
            GetWindowRect(Combo->Handle(), &Box);
            if (!Mirrored)
                ButtonFromLeft = (Combo->ButtonRect().Left + Combo->ButtonRect().Right) / 2;
            POINT OnButton{Mirrored ? Box.right - 1 - ButtonFromLeft : Box.left + ButtonFromLeft,
                           (Box.top + Box.bottom) / 2};
            ScreenToClient(Combo->Handle(), &OnButton);
            ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
            ClickAt(Combo->Handle(), OnButton);
            Pump();
            EXPECT_TRUE(Combo->DroppedDown());
        }
        EXPECT_EQ(MirroredLookDiffers(Shown[0], Shown[1], Text), "");
    }
}

// A box on a hidden panel still counts as showing (its window is hidden with the panel): a
// print asked of it gives its picture, and a change made meanwhile shows once the panel
// comes back.
TEST(kComboBox, ABoxOnAHiddenPanelPrintsItsPictureAndShowsItsChangesWhenThePanelComesBack)
{
    skinlook::TSkinnedLook Skin;
    TPixels Shown[2];
    for (int Hidden = 0; Hidden < 2; ++Hidden) {
        SCOPED_TRACE(Hidden ? "its panel hidden meanwhile" : "its panel shown");
        TForm* Form = MakeForm(300, 200);
        auto* Panel = Place<TPanel>(Form, 4, 4, 200, 60);
        auto* Combo = Place<TkComboBox>(Panel, 8, 8, 160, 21);
        auto* Other = Place<TEdit>(Form, 8, 150, 100, 21);
        Combo->SetStyle(csDropDownList);
        for (const char* Text : Timeouts)
            Combo->Items()->Add(Text);
        Form->Show();
        Combo->SetItemIndex(1);
        Other->SetFocus();
        Pump();
        if (Hidden) {
            Panel->SetVisible(false);
            Pump();
            EXPECT_TRUE(Combo->Showing());
            EXPECT_FALSE(IsWindowVisible(Combo->Handle()));
            TBitmapPtr Printed(CreateBmp24(Combo->Width(), Combo->Height()));
            FillDC(Printed->Canvas()->Handle(), Rect(0, 0, Combo->Width(), Combo->Height()), clFuchsia);
            SendMessageA(Combo->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Printed->Canvas()->Handle()),
                         PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
            EXPECT_EQ(CountColor(Printed.get(), Rect(0, 0, Combo->Width(), Combo->Height()), clFuchsia), 0);
        }
        Combo->SetItemIndex(3);
        Pump();
        Panel->SetVisible(true);
        Pump();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Shown[Hidden] = ScreenPixels(Combo->Handle(), TPrintArea::Window);
        Form->Free();
    }
    EXPECT_EQ(PixelsDiffer(Shown[0], Shown[1]), "");
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeComboBoxForChanges(TWinControl* Form)
{
    auto* Combo = Place<TkComboBox>(Form, 10, 10, 140, 24);
    Combo->SetStyle(csDropDownList);
    Combo->Items()->Add("First");
    Combo->Items()->Add("Second one");
    Combo->SetItemIndex(0);
    return Combo;
}
}  // namespace

// A combo box changed while shown looks as one made so.
TEST(kComboBox, AChangeWhileShownLooksAsTheComboMadeSo)
{
    using TCase = TShownChangeRow<TkComboBox, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"another item", [](TkComboBox* B, skinlook::TSkinnedLook&) { B->SetItemIndex(1); }},
        {"a bold font", [](TkComboBox* B, skinlook::TSkinnedLook&) { B->Font()->SetStyle({fsBold}); }},
        {"disabled", [](TkComboBox* B, skinlook::TSkinnedLook&) { B->SetEnabled(false); }},
        {"another section", [](TkComboBox* B, skinlook::TSkinnedLook&) { B->SkinData()->SetSkinSection("LOOKEDIT"); }},
        {"right aligned", [](TkComboBox* B, skinlook::TSkinnedLook&) { B->SetAlignment(taRightJustify); }},
        {"wider", [](TkComboBox* B, skinlook::TSkinnedLook&) { B->SetWidth(B->Width() + 40); }},
        {"the parent's font", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkComboBox*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[COMBOBOX]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"other items",
         [](TkComboBox* C, skinlook::TSkinnedLook&) {
             C->Items()->Clear();
             C->Items()->Add("Another");
             C->SetItemIndex(0);
         }},
        {"right to left", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->SetBiDiMode(bdRightToLeft); }},
        {"hidden, then shown again",
         [](TkComboBox* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkComboBox*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeComboBoxForChanges);
}

// A combo box shown while a colour of the system changes looks as one made after the change.
TEST(kComboBox, ASystemColourChangedWhileShownLooksAsTheComboMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeComboBoxForChanges, nullptr, true);
}

// A hot combo box changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kComboBox, AChangeWhileHotLooksAsTheComboMadeSo)
{
    using TCase = THotChangeRow<TkComboBox>;
    const TCase Cases[] = {
        {"another item", [](TkComboBox* C) { C->SetItemIndex(1); }},
        {"disabled", [](TkComboBox* C) { C->SetEnabled(false); }},
        {"another section", [](TkComboBox* C) { C->SkinData()->SetSkinSection("LOOKEDIT"); }},
    };
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {20, 10}, MakeComboBoxForChanges,
                                                                [](skinlook::TSkinnedLook& Skin) {
                                                                    Skin.SetSections(skinprint::ScrollBarSections());
                                                                });
}

// A focused combo box of either style changed while shown, its selection and caret shown,
// looks as one made so and focused.
TEST(kComboBox, AChangeWhileFocusedLooksAsTheComboMadeSo)
{
    using TCase = TShownChangeRow<TkComboBox, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"another item", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->SetItemIndex(1); }},
        {"a bold font", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->Font()->SetStyle({fsBold}); }},
        {"a colour", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->SetColor(clYellow); }},
        {"disabled", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->SetEnabled(false); }},
        {"another section", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->SkinData()->SetSkinSection("LOOKEDIT"); }},
        {"the skin's section coloured anew",
         [](TkComboBox*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[COMBOBOX]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"wider", [](TkComboBox* C, skinlook::TSkinnedLook&) { C->SetWidth(C->Width() + 40); }},
        {"the skin removed", [](TkComboBox*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    for (const TComboBoxStyle Style : {csDropDownList, csDropDown}) {
        SCOPED_TRACE(Style == csDropDown ? "drop-down" : "drop-down list");
        ExpectEachChangeWhileFocusedLooksMadeSo(Cases, [Style](TWinControl* Form) {
            auto* Combo = static_cast<TkComboBox*>(MakeComboBoxForChanges(Form));
            Combo->SetStyle(Style);
            return Combo;
        });
    }
}

// The arrow shows pressed while the list is open and not once it closed, however the list was
// opened: by a click, from the keyboard while the box has the focus, or from code.
TEST(kComboBox, AListOpenedAnyWayShowsItsArrowPressedUntilItCloses)
{
    skinlook::TSkinnedLook Skin;
    struct TCase {
        const char* Name;
        std::function<void(TkComboBox*)> Open;
    };
    const TCase Cases[] = {
        {"a click on the arrow",
         [](TkComboBox* C) {
             ClickAt(C->Handle(), {C->ButtonRect().Left + 4, C->Height() / 2});
         }},
        {"F4 in the focused box",
         [](TkComboBox* C) {
             C->SetFocus();
             PumpWhatWaits();
             PressKey(VK_F4);
         }},
        {"DroppedDown set from code", [](TkComboBox* C) { C->SetDroppedDown(true); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        RestAway();
        TComboOnForm Fixture(csDropDownList);
        TkComboBox* Combo = Fixture.Combo;
        ASSERT_TRUE(Combo->SkinData()->Skinned());
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        const TRect Button = Combo->ButtonRect();
        const TPoint Arrow{Button.Left + (Button.Right - Button.Left - 8) / 2 + 3, (Combo->Height() - 8) / 2 + 4};
        // What the screen shows now, without a paint asked for.
        auto ArrowShown = [Combo, Arrow] {
            HDC DC = GetWindowDC(Combo->Handle());
            const TColor Shown = TColor(GetPixel(DC, Arrow.X, Arrow.Y));
            ReleaseDC(Combo->Handle(), DC);
            return Shown;
        };
        PumpWhatWaits();
        ASSERT_EQ(ArrowShown(), skinfixture::GlyphPixel(0, 3, 4));
        C.Open(Combo);
        PumpWhatWaits();
        ASSERT_TRUE(Combo->DroppedDown());
        EXPECT_EQ(ArrowShown(), skinfixture::GlyphPixel(2, 3, 4)) << "open";
        Combo->SetDroppedDown(false);
        EXPECT_NE(ArrowShown(), skinfixture::GlyphPixel(2, 3, 4)) << "closed";
    }
}

// A focused combo box of either style brought to its second item looks as one whose program
// chose it, whichever way the item came: the Down key, the wheel, a typed letter, the list
// opened and an item taken from it, or the item chosen by another program.
TEST(kComboBox, AnItemChosenAnyWayLooksAsChosenFromCode)
{
    using TCase = TShownChangeRow<TkComboBox, skinlook::TSkinnedLook>;
    for (const TComboBoxStyle Style : {csDropDownList, csDropDown}) {
        SCOPED_TRACE(Style == csDropDown ? "drop-down" : "drop-down list");
        auto Make = [Style](TWinControl* Form) {
            auto* Combo = static_cast<TkComboBox*>(MakeComboBoxForChanges(Form));
            Combo->SetStyle(Style);
            return static_cast<TControl*>(Combo);
        };
        auto MadeOnTheSecond = [Make](TWinControl* Form, skinlook::TSkinnedLook&) {
            TControl* Combo = Make(Form);
            static_cast<TkComboBox*>(Combo)->SetItemIndex(1);
            return Combo;
        };
        // The keys go to the window that holds the focus: a drop-down's edit.
        auto Keys = [](TkComboBox* C) { return GetFocus() ? GetFocus() : C->Handle(); };
        const TCase Cases[] = {
            {"the Down key", [Keys](TkComboBox* C, skinlook::TSkinnedLook&) { PressKey(Keys(C), VK_DOWN); }, false,
             MadeOnTheSecond},
            {"the wheel",
             [Keys](TkComboBox* C, skinlook::TSkinnedLook&) {
                 PostWheel(Keys(C), {5, 5}, -120, {});
             },
             false, MadeOnTheSecond},
            {"the list opened by F4, Down and Enter",
             [Keys](TkComboBox* C, skinlook::TSkinnedLook&) {
                 PressKey(Keys(C), VK_F4);
                 PumpWhatWaits();
                 PressKey(Keys(C), VK_DOWN);
                 PressKey(Keys(C), VK_RETURN);
                 PumpWhatWaits();
             },
             false, MadeOnTheSecond},
            {"CB_SETCURSEL from another program",
             [](TkComboBox* C, skinlook::TSkinnedLook&) { SendMessageA(C->Handle(), CB_SETCURSEL, 1, 0); }, false,
             MadeOnTheSecond},
            {"the list opened from code and an item chosen",
             [](TkComboBox* C, skinlook::TSkinnedLook&) {
                 C->SetDroppedDown(true);
                 PumpWhatWaits();
                 C->SetItemIndex(1);
                 C->SetDroppedDown(false);
             },
             false, MadeOnTheSecond},
        };
        ExpectEachChangeWhileFocusedLooksMadeSo(Cases, Make);
        // A letter typed into a drop-down's edit is text, not a choice.
        if (Style == csDropDown)
            continue;
        const TCase Typed[] = {
            {"its first letter typed", [Keys](TkComboBox* C, skinlook::TSkinnedLook&) { PostChar(Keys(C), 'S', {}); },
             false, MadeOnTheSecond},
        };
        ExpectEachChangeWhileFocusedLooksMadeSo(Typed, Make);
    }
}
