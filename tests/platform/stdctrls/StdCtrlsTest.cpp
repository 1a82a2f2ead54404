#include "platform/stdctrls/StdCtrls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/stdctrls/ActnList.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowParts.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/platform/StdCtrlsFixture.h"
#include "tests/platform/stdctrls/StdCtrlsShowcase.h"
#include "tests/support/FreedAtAChildsMaking.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/InputEvents.h"
#include "tests/support/PressCut.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ShownLook.h"
#include "tests/support/WindowRecreation.h"

namespace {
// A plain object to hang beside list items.
class TTag : public TObject {
    TARN_CLASS(TTag, TObject)
public:
    explicit TTag(int AValue = 0) : Value(AValue) {}
    int Value;
};

void Type(TWinControl* Control, const std::string& Text)
{
    for (char C : Text)
        SendMessageA(Control->Handle(), WM_CHAR, static_cast<uint8_t>(C), 1);
}

// The user picks an item of a combo box's list: the selection moves and the platform tells it.
void ChooseItem(TCustomComboBox* Combo, int Index)
{
    SendMessageA(Combo->Handle(), CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
    SendMessageA(GetParent(Combo->Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Combo->Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Combo->Handle()));
}

// A key as the message loop delivers it, dialog keys included.
void PressKey(TWinControl* Control, uint16_t Key)
{
    PostMessageA(Control->Handle(), WM_KEYDOWN, Key, 1);
    PostMessageA(Control->Handle(), WM_KEYUP, Key, 0xC0000001);
    Pump();
}

void ClickButton(TWinControl* Button)
{
    SendMessageA(Button->Handle(), BM_CLICK, 0, 0);
}
}

TEST(StdCtrls, EditTextSelectionAndChangeEvents)
{
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TEdit>(Form, 8, 8, 150, 21, "Edit");
    int Changes = 0;
    Edit->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Edit);
        ++Changes;
    };
    // Without a window the text is kept and no change is told.
    Edit->SetText("before");
    EXPECT_EQ(Changes, 0);
    Form->Show();
    EXPECT_EQ(Edit->Text(), "before");
    EXPECT_FALSE(Edit->Modified());

    Edit->SetText("Kel box");
    EXPECT_EQ(Changes, 1);
    Edit->SetSelStart(4);
    Edit->SetSelLength(3);
    EXPECT_EQ(Edit->SelStart(), 4);
    EXPECT_EQ(Edit->SelLength(), 3);
    EXPECT_EQ(Edit->SelText(), "box");

    Edit->SetFocus();
    Type(Edit, "one");
    EXPECT_EQ(Edit->Text(), "Kel one");
    EXPECT_TRUE(Edit->Modified());
    EXPECT_EQ(Changes, 4);

    Edit->SetMaxLength(8);
    Edit->SelectAll();
    Type(Edit, "123456789");
    EXPECT_EQ(Edit->Text(), "12345678");

    Edit->SetReadOnly(true);
    Type(Edit, "x");
    EXPECT_EQ(Edit->Text(), "12345678");
    Edit->Clear();
    EXPECT_EQ(Edit->Text(), "");
    Form->Free();
}

TEST(StdCtrls, AnEditKeepsItsStateWhenItsWindowIsMadeAgain)
{
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TEdit>(Form, 8, 8, 150, 21);
    Form->Show();
    Edit->SetText("abc");
    Edit->SetModified(true);
    Edit->SetCharCase(ecUpperCase);
    EXPECT_EQ(Edit->Text(), "ABC");
    EXPECT_TRUE(Edit->Modified());
    Edit->SetSelStart(3);
    Type(Edit, "d");
    EXPECT_EQ(Edit->Text(), "ABCD");
    Edit->SetPasswordChar('*');
    EXPECT_EQ(SendMessageA(Edit->Handle(), EM_GETPASSWORDCHAR, 0, 0), '*');
    EXPECT_FALSE(GetWindowLongA(Edit->Handle(), GWL_STYLE) & ES_OEMCONVERT);
    const std::string Typed = Edit->Text();
    Edit->SetOEMConvert(true);
    EXPECT_TRUE(GetWindowLongA(Edit->Handle(), GWL_STYLE) & ES_OEMCONVERT);
    EXPECT_EQ(Edit->Text(), Typed);
    Form->Free();
}

// A password character set while an edit holds the focus leaves the caret, and the selection,
// where an edit given it before it took the focus shows them.
TEST(StdCtrls, APasswordCharacterSetWhileFocusedLeavesTheCaretAsInAnEditMadeWithIt)
{
    struct TCase {
        const char* Name;
        int Anchor;
        int Caret;
    };
    const TCase Cases[] = {{"at the end", 5, 5},
                           {"inside", 2, 2},
                           {"all selected", 0, 5},
                           {"selected backwards", 5, 1}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        POINT Caret[2]{};
        DWORD Selection[2][2]{};
        for (int Made = 0; Made < 2; ++Made) {
            TForm* Form = MakeForm(200, 80);
            auto* Edit = Place<TEdit>(Form, 8, 8, 150, 21);
            Edit->SetText("Words");
            if (Made)
                Edit->SetPasswordChar('*');
            Form->Show();
            Edit->SetFocus();
            SendMessageA(Edit->Handle(), EM_SETSEL, static_cast<WPARAM>(C.Anchor), C.Caret);
            if (!Made)
                Edit->SetPasswordChar('*');
            Pump();
            GetCaretPos(&Caret[Made]);
            SendMessageA(Edit->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&Selection[Made][0]),
                         reinterpret_cast<LPARAM>(&Selection[Made][1]));
            Form->Free();
        }
        EXPECT_EQ(Caret[0].x, Caret[1].x);
        EXPECT_EQ(Caret[0].y, Caret[1].y);
        EXPECT_EQ(Selection[0][0], Selection[1][0]);
        EXPECT_EQ(Selection[0][1], Selection[1][1]);
    }
}

TEST(StdCtrls, MemoLinesAreTheLinesOfItsText)
{
    TForm* Form = MakeForm(200, 120);
    auto* Memo = Place<TMemo>(Form, 8, 8, 180, 100);
    Memo->Lines()->Add("first");
    Memo->Lines()->Add("second");
    Memo->Lines()->Insert(1, "middle");
    EXPECT_EQ(Memo->Text(), "first\r\nmiddle\r\nsecond");
    Form->Show();
    EXPECT_EQ(Memo->Lines()->Count(), 3);
    Memo->Lines()->Delete(0);
    EXPECT_EQ(Memo->Lines()->Strings(0), "middle");
    EXPECT_THROW(Memo->Lines()->Strings(5), EStringListError);
    Form->Free();
}

TEST(StdCtrls, CheckBoxStatesAndClicks)
{
    TForm* Form = MakeForm(200, 80);
    auto* Box = Place<TCheckBox>(Form, 8, 8, 150, 17);
    Box->SetCaption("Use DHCP");
    std::vector<TCheckBoxState> Clicks;
    Box->OnClick = [&](TObject*) { Clicks.push_back(Box->State()); };
    Form->Show();

    // The user's clicks step through the states; grey only with AllowGrayed.
    ClickButton(Box);
    ClickButton(Box);
    Box->SetAllowGrayed(true);
    ClickButton(Box);
    ClickButton(Box);
    EXPECT_EQ(Clicks, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbGrayed, cbChecked}));
    EXPECT_EQ(SendMessageA(Box->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);

    // A change in code is a click too; setting the same state is none.
    Clicks.clear();
    Box->SetChecked(false);
    Box->SetChecked(false);
    Box->SetState(cbGrayed);
    EXPECT_EQ(Clicks, (std::vector<TCheckBoxState>{cbUnchecked, cbGrayed}));
    EXPECT_FALSE(Box->Checked());
    EXPECT_EQ(SendMessageA(Box->Handle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    Form->Free();
}

// The box stands on the side its alignment leaves free of text, the other way round when the
// box reads right to left; the window's style says the same.
TEST(StdCtrls, CheckBoxSideFollowsAlignmentAndReadingOrder)
{
    struct TCase {
        const char* Name;
        TLeftRight Alignment;
        bool RightToLeft;
        bool BoxAtLeft;
    };
    const TCase Cases[] = {
        {"text right", taRightJustify, false, true},
        {"text left", taLeftJustify, false, false},
        {"right to left, text right turns it right", taRightJustify, true, false},
        {"right to left, text left turns it left", taLeftJustify, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 80);
        auto* Box = Place<TCheckBox>(Form, 8, 8, 80, 20);
        Form->Show();
        Box->SetChecked(true);
        Box->SetAlignment(C.Alignment);
        if (C.RightToLeft)
            Box->SetBiDiMode(bdRightToLeft);
        Pump();
        EXPECT_EQ((GetWindowLongA(Box->Handle(), GWL_STYLE) & BS_LEFTTEXT) != 0, !C.BoxAtLeft);
        EXPECT_EQ(SendMessageA(Box->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
        // The empty box's dark frame shows at one end only.
        const std::vector<uint32_t> Shown = ShownImage(Box);
        const auto Dark = [&](int From, int To) {
            int Count = 0;
            for (int Y = 0; Y < 20; ++Y)
                for (int X = From; X < To; ++X)
                    Count += (Shown[Y * 80 + X] & 0xFF) < 0x90;
            return Count;
        };
        EXPECT_EQ(Dark(0, 20) > 10, C.BoxAtLeft);
        EXPECT_EQ(Dark(60, 80) > 10, !C.BoxAtLeft);
        Form->Free();
    }
}

TEST(StdCtrls, ButtonModalResultDefaultAndCancel)
{
    TForm* Form = MakeForm(240, 80);
    auto* Ok = Place<TButton>(Form, 8, 8, 75, 25, "Ok");
    auto* Cancel = Place<TButton>(Form, 90, 8, 75, 25, "Cancel");
    auto* Edit = Place<TEdit>(Form, 8, 40, 100, 21, "Edit");
    Ok->SetCaption("Ok");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Cancel->SetCaption("Cancel");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    int OkClicks = 0;
    Ok->OnClick = [&](TObject*) { ++OkClicks; };

    // Enter in the edit presses the default button; Escape the cancel button.
    ScriptedDialogs().AnswerShowModal([&](TObject*) {
        Edit->SetFocus();
        EXPECT_TRUE(Ok->Active());
        PressKey(Edit, VK_RETURN);
        return Form->ModalResult();
    });
    ScriptedDialogs().AnswerShowModal([&](TObject*) {
        Edit->SetFocus();
        PressKey(Edit, VK_ESCAPE);
        return Form->ModalResult();
    });
    EXPECT_EQ(Form->ShowModal(), mrOk);
    EXPECT_EQ(OkClicks, 1);
    EXPECT_EQ(Form->ShowModal(), mrCancel);
    Form->Free();
}

TEST(StdCtrls, TheFocusedButtonTakesTheDefaultLook)
{
    TForm* Form = MakeForm(240, 80);
    auto* First = Place<TButton>(Form, 8, 8, 75, 25);
    auto* Second = Place<TButton>(Form, 90, 8, 75, 25);
    auto* Edit = Place<TEdit>(Form, 8, 40, 100, 21);
    First->SetDefault(true);
    Form->Show();
    auto StyleOf = [](TButton* Button) { return GetWindowLongA(Button->Handle(), GWL_STYLE) & 0x0F; };
    Edit->SetFocus();
    EXPECT_TRUE(First->Active());
    EXPECT_EQ(StyleOf(First), BS_DEFPUSHBUTTON);
    Second->SetFocus();
    EXPECT_FALSE(First->Active());
    EXPECT_TRUE(Second->Active());
    EXPECT_EQ(StyleOf(First), BS_PUSHBUTTON);
    EXPECT_EQ(StyleOf(Second), BS_DEFPUSHBUTTON);
    Edit->SetFocus();
    EXPECT_TRUE(First->Active());
    EXPECT_FALSE(Second->Active());
    Form->Free();
}

// A press on a button or a check box takes the focus first: while the control that has it
// takes it back (its entry is incomplete), the button is not pressed, nothing is clicked and
// the box keeps its state; once that control lets the focus go, the same press clicks.
TEST(StdCtrls, AButtonOrCheckBoxPressedWhileAnotherControlKeepsTheFocusIsNotClicked)
{
    for (const bool IsBox : {false, true}) {
        SCOPED_TRACE(IsBox ? "a check box" : "a button");
        TForm* Form = MakeForm(240, 80);
        auto* Keeper = Place<TKeepingBox>(Form, 8, 8, 40, 30, "Keeper");
        TButtonControl* Pressed = IsBox ? static_cast<TButtonControl*>(Place<TCheckBox>(Form, 60, 8, 97, 17))
                                        : Place<TButton>(Form, 60, 8, 75, 25);
        int Clicks = 0;
        Pressed->OnClick = [&Clicks](TObject*) { ++Clicks; };
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Keeper->SetFocus();
        Pump();
        Keeper->Keeps = true;
        ClickAt(Pressed->Handle(), {5, 5});
        Pump();
        EXPECT_EQ(GetFocus(), Keeper->Handle());
        EXPECT_EQ(Clicks, 0);
        EXPECT_EQ(SendMessageA(Pressed->Handle(), BM_GETSTATE, 0, 0) & (BST_PUSHED | BST_CHECKED), 0);
        Keeper->Keeps = false;
        // Away from the first press, so that the two make no double click.
        ClickAt(Pressed->Handle(), {30, 8});
        Pump();
        EXPECT_EQ(GetFocus(), Pressed->Handle());
        EXPECT_EQ(Clicks, 1);
        Form->Free();
    }
}

// The focus that a press takes runs the caller's OnEnter, which may free the pressed button or
// check box, or its form: the press touches neither afterwards.
TEST(StdCtrls, AButtonOrCheckBoxFreedAsItsPressTakesTheFocusIsNotUsedAfterwards)
{
    for (const bool IsBox : {false, true})
        for (const bool WithForm : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (IsBox ? "a check box" : "a button") << (WithForm ? ", with its form" : ""));
            TForm* Form = MakeForm(240, 80);
            auto* Other = Place<TEdit>(Form, 8, 8, 40, 21);
            TButtonControl* Pressed = IsBox ? static_cast<TButtonControl*>(Place<TCheckBox>(Form, 60, 8, 97, 17))
                                            : Place<TButton>(Form, 60, 8, 75, 25);
            int Calls = 0;
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Other->SetFocus();
            Pump();
            {
                TFreedMemoryWatch Watch;
                Pressed->OnEnter = CountedFreeingHandler(Calls, Pressed, Form, WithForm);
                ClickAt(Pressed->Handle(), {5, 5});
                Pump();
            }
            EXPECT_EQ(Calls, 1);
            EXPECT_EQ(Pressed, nullptr);
            EXPECT_EQ(Form == nullptr, WithForm);
            FreeAndNil(Form);
        }
}

// A handler run at the press of a button or a check box (OnEnter as the press takes the
// focus, or OnMouseDown) may disable or hide it: the press ends there. The mouse is let go,
// the release clicks nothing and leaves the box as it was, the control shows no press once
// enabled and shown again, the form's next click reaches another button, and the control
// itself clicks again.
TEST(StdCtrls, AButtonOrCheckBoxItsPressDisablesOrHidesClicksNothing)
{
    for (const bool IsBox : {false, true})
        for (const bool AtEnter : {false, true})
            for (const TPressCut Cut : AllPressCuts) {
                SCOPED_TRACE(testing::Message() << (IsBox ? "a check box" : "a button") << ", " << PressCutName(Cut)
                                                << (AtEnter ? " by OnEnter" : " by OnMouseDown"));
                TForm* Form = MakeForm(240, 80);
                auto* Other = Place<TButton>(Form, 8, 8, 40, 25);
                TButtonControl* Pressed = IsBox ? static_cast<TButtonControl*>(Place<TCheckBox>(Form, 60, 8, 97, 17))
                                                : Place<TButton>(Form, 60, 8, 75, 25);
                int Clicks = 0;
                int OtherClicks = 0;
                int Cuts = 0;
                Pressed->OnClick = [&Clicks](TObject*) { ++Clicks; };
                Other->OnClick = [&OtherClicks](TObject*) { ++OtherClicks; };
                CutAtPress(Pressed, Cut, AtEnter ? TCutBy::Enter : TCutBy::MouseDown, Cuts);
                Form->Show();
                ASSERT_TRUE(BringToFront(Form->Handle()));
                Other->SetFocus();
                Pump();
                const HWND Wnd = Pressed->Handle();
                DragAt(Wnd, {5, 5}, {7, 5}, [&] { EXPECT_FALSE(HoldsTheMouse(Pressed)); });
                Pump();
                EXPECT_EQ(Cuts, 1);
                EXPECT_EQ(Clicks, 0);
                EXPECT_EQ(GetCapture(), nullptr);
                UndoCut(Pressed);
                EXPECT_EQ(SendMessageA(Wnd, BM_GETSTATE, 0, 0) & (BST_PUSHED | BST_CHECKED), 0);
                ClickAt(Other->Handle(), {5, 5});
                EXPECT_EQ(OtherClicks, 1);
                ClickAt(Pressed->Handle(), {30, 8});
                EXPECT_EQ(Clicks, 1);
                Form->Free();
            }
    RestAway();
}

// The system's own button, without the toolkit: asked to draw into a picture whose origin is
// its corner, it shows what its screen shows; asked to draw at its place in its parent's
// picture through a DC whose origin was moved there, Wine's button clips its drawing to its
// client rectangle taken as device coordinates and cuts itself off. The toolkit prints and
// paints each child window into a picture of its own for that (TWinControl::WMPrint, PaintTo).
TEST(StdCtrls, TheSystemButtonDrawsWholeOnlyIntoAPictureWhoseOriginIsItsCorner)
{
    WNDCLASSA Class{};
    Class.lpfnWndProc = DefWindowProcA;
    Class.hInstance = GetModuleHandleA(nullptr);
    Class.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    Class.lpszClassName = "TarnBareParent";
    RegisterClassA(&Class);
    HWND Parent = CreateWindowExA(0, Class.lpszClassName, "", WS_POPUP | WS_VISIBLE, 40, 40, 200, 100, nullptr, nullptr,
                                  Class.hInstance, nullptr);
    const RECT Place{30, 10, 105, 35};
    HWND Button =
        CreateWindowExA(0, "BUTTON", "Push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, Place.left, Place.top,
                        Place.right - Place.left, Place.bottom - Place.top, Parent, nullptr, Class.hInstance, nullptr);
    BringToFront(Parent);
    Pump();
    struct TCase {
        const char* Name;
        UINT Msg;
        WPARAM Flags;
    };
    const TCase Cases[] = {
        {"WM_PRINT", WM_PRINT, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND},
        {"WM_PAINT with a DC", WM_PAINT, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Draw = [&](HDC DC) { SendMessageA(Button, C.Msg, reinterpret_cast<WPARAM>(DC), C.Flags); };
        EXPECT_EQ(DrawingDiffersFromScreen(Button, TPrintArea::Window, Draw), "");
        const TPixels Screen = ScreenPixels(Button, TPrintArea::Window);
        const TPixels Whole = DrawnPixels(Parent, TPrintArea::Window, [&](HDC DC) {
            SetWindowOrgEx(DC, -Place.left, -Place.top, nullptr);
            Draw(DC);
        });
        TPixels AtItsPlace{Screen.Width, Screen.Height, {}};
        for (int Y = 0; Y < Screen.Height; ++Y)
            for (int X = 0; X < Screen.Width; ++X)
                AtItsPlace.Bits.push_back(Whole.At(Place.left + X, Place.top + Y));
        EXPECT_NE(PixelsDiffer(Screen, AtItsPlace), "");
    }
    DestroyWindow(Parent);
    UnregisterClassA(Class.lpszClassName, Class.hInstance);
}

TEST(StdCtrls, ComboBoxItemsCarryObjectsInEveryStyle)
{
    const TComboBoxStyle Styles[] = {csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable};
    TForm* Form = MakeForm(200, 400);
    TTag Two(2);
    TTag Six(6);
    std::vector<TComboBox*> Combos;
    for (TComboBoxStyle Style : Styles) {
        auto* Combo = Place<TComboBox>(Form, 8, 8 + 70 * static_cast<int>(Combos.size()), 150, 21);
        Combo->SetStyle(Style);
        // Items and selection made before the window exist in it afterwards.
        Combo->Items()->AddObject("2 seconds", &Two);
        Combo->Items()->AddObject("6 seconds (2+4)", &Six);
        Combo->SetItemIndex(1);
        Combos.push_back(Combo);
    }
    Form->Show();
    for (TComboBox* Combo : Combos) {
        const int Style = Combo->Style();
        EXPECT_EQ(SendMessageA(Combo->Handle(), CB_GETCOUNT, 0, 0), 2) << Style;
        EXPECT_EQ(Combo->ItemIndex(), 1) << Style;
        EXPECT_EQ(Combo->Text(), "6 seconds (2+4)") << Style;
        EXPECT_EQ(Combo->Items()->Objects(0), &Two) << Style;

        Combo->Items()->InsertObject(0, "No DHCP", nullptr);
        EXPECT_EQ(Combo->ItemIndex(), 2) << Style;
        EXPECT_EQ(Combo->Items()->IndexOfObject(&Six), 2) << Style;
        // The window is made again (a style change) with items and selection.
        Combo->RecreateWnd();
        EXPECT_EQ(Combo->ItemIndex(), 2) << Style;
        EXPECT_EQ(SendMessageA(Combo->Handle(), CB_GETCOUNT, 0, 0), 3) << Style;
        Combo->SetItemIndex(7);
        EXPECT_EQ(Combo->ItemIndex(), -1) << Style;
    }
    Form->Free();
}

TEST(StdCtrls, AComboBoxHearsTypedCharactersInTheAnsiCodePage)
{
    TForm* Form = MakeForm(200, 100);
    auto* Combo = Place<TComboBox>(Form, 8, 8, 150, 21);
    Combo->HandleNeeded();
    std::vector<char> Heard;
    Combo->OnKeyPress = [&](TObject*, char& Key) { Heard.push_back(Key); };
    // The euro sign is 0x80 in code page 1252 and U+20AC in wide form.
    SendMessageW(Combo->EditHandle(), WM_CHAR, 0x20AC, 1);
    SendMessageW(Combo->EditHandle(), WM_CHAR, L'a', 1);
    EXPECT_EQ(Heard, (std::vector<char>{'\x80', 'a'}));
    char Text[8] = {};
    GetWindowTextA(Combo->EditHandle(), Text, sizeof Text);
    EXPECT_STREQ(Text, "\x80" "a") << "the characters reach the edit part unchanged";
    Form->Free();
}

TEST(StdCtrls, ComboBoxTellsTheUsersChoiceButNotChangesInCode)
{
    TForm* Form = MakeForm(200, 80);
    auto* Combo = Place<TComboBox>(Form, 8, 8, 150, 21);
    Combo->SetStyle(csDropDownList);
    Combo->Items()->SetCommaText("Disabled,\"DMX Out\",\"DMX In\"");
    std::vector<int> Changes;
    Combo->OnChange = [&](TObject*) { Changes.push_back(Combo->ItemIndex()); };
    Form->Show();
    Combo->SetItemIndex(1);
    EXPECT_TRUE(Changes.empty());
    ChooseItem(Combo, 2);
    EXPECT_EQ(Changes, std::vector<int>{2});
    EXPECT_EQ(Combo->Text(), "DMX In");

    // The open list is DropDownCount items high.
    std::vector<std::string> Log;
    Combo->OnDropDown = [&](TObject*) { Log.push_back("drop down"); };
    Combo->OnCloseUp = [&](TObject*) { Log.push_back("close up"); };
    Combo->SetDropDownCount(2);
    Combo->SetDroppedDown(true);
    EXPECT_TRUE(Combo->DroppedDown());
    COMBOBOXINFO Info{};
    Info.cbSize = sizeof(Info);
    GetComboBoxInfo(Combo->Handle(), &Info);
    RECT List;
    GetWindowRect(Info.hwndList, &List);
    EXPECT_GE(List.bottom - List.top, 2 * Combo->ItemHeight());
    EXPECT_LT(List.bottom - List.top, 3 * Combo->ItemHeight());
    Combo->SetDroppedDown(false);
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Log, (std::vector<std::string>{"drop down", "close up"}));
    Form->Free();
}

// A push button's click and a combo box's notices run the caller's code: a handler may free
// its control or its form, and nothing freed is used afterwards.
TEST(StdCtrls, AControlOrFormFreedByAHandlerOfTheUsersChoiceIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t {
        ClickFreesTheButton,
        ClickFreesTheForm,
        CheckBoxClick,
        ComboClick,
        ComboSelect,
        ComboCloseUp
    };
    const std::pair<const char*, TFreedBy> Cases[] = {{"a push button's click frees it", ClickFreesTheButton},
                                                      {"a push button's click frees its form", ClickFreesTheForm},
                                                      {"a check box's click frees it", CheckBoxClick},
                                                      {"a combo box's click frees it", ComboClick},
                                                      {"a combo box's choice frees it", ComboSelect},
                                                      {"a combo box's closing list frees it", ComboCloseUp}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TForm* Form = MakeForm(240, 80);
        auto* Button = Place<TButton>(Form, 8, 8, 75, 25);
        auto* Combo = Place<TComboBox>(Form, 90, 8, 120, 21);
        auto* Box = Place<TCheckBox>(Form, 8, 40, 97, 17);
        Combo->SetStyle(csDropDownList);
        Combo->Items()->SetCommaText("One,Two");
        Form->Show();
        TControl* Freed = FreedBy == ClickFreesTheButton ? static_cast<TControl*>(Button)
                          : FreedBy == CheckBoxClick     ? static_cast<TControl*>(Box)
                                                         : Combo;
        {
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ClickFreesTheButton: Button->OnClick = FreeingHandler(Freed); break;
            case ClickFreesTheForm: Button->OnClick = FreeingHandler(Form); break;
            case CheckBoxClick: Box->OnClick = FreeingHandler(Freed); break;
            case ComboClick: Combo->OnClick = FreeingHandler(Freed); break;
            case ComboSelect: Combo->OnSelect = FreeingHandler(Freed); break;
            case ComboCloseUp: Combo->OnCloseUp = FreeingHandler(Freed); break;
            }
            switch (FreedBy) {
            case ClickFreesTheButton:
            case ClickFreesTheForm:
            case CheckBoxClick: {
                HWND Wnd = FreedBy == CheckBoxClick ? Box->Handle() : Button->Handle();
                SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
                break;
            }
            case ComboCloseUp:
                Combo->SetDroppedDown(true);
                Combo->SetDroppedDown(false);
                break;
            default: ChooseItem(Combo, 1);
            }
        }
        if (FreedBy == ClickFreesTheForm) {
            EXPECT_EQ(Form, nullptr);
            continue;
        }
        EXPECT_EQ(Freed, nullptr);
        Form->Free();
    }
}

TEST(StdCtrls, ASortedComboBoxKeepsItsItemsInOrder)
{
    TForm* Form = MakeForm(200, 80);
    auto* Combo = Place<TComboBox>(Form, 8, 8, 150, 21);
    Combo->SetStyle(csDropDownList);
    TTag Art(1);
    TTag Pool(2);
    TTag Acn(3);
    Combo->Items()->AddObject("TarnNet DMX Pool", &Pool);
    Combo->Items()->AddObject("ART-NET", &Art);
    Form->Show();
    Combo->SetItemIndex(1);
    Combo->SetSorted(true);
    EXPECT_EQ(Combo->Items()->CommaText(), "ART-NET,\"TarnNet DMX Pool\"");
    // The selected item stays selected where it went.
    EXPECT_EQ(Combo->ItemIndex(), 0);
    Combo->Items()->AddObject("Streaming ACN", &Acn);
    EXPECT_EQ(Combo->Items()->IndexOfObject(&Acn), 1);
    std::string Window(64, '\0');
    Window.resize(static_cast<size_t>(SendMessageA(Combo->Handle(), CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(Window.data()))));
    EXPECT_EQ(Window, "Streaming ACN");
    Form->Free();
}

TEST(StdCtrls, OwnerDrawnComboBoxAsksForEachItem)
{
    TForm* Form = MakeForm(200, 80);
    auto* Combo = Place<TComboBox>(Form, 8, 8, 150, 24);
    Combo->SetStyle(csOwnerDrawVariable);
    Combo->Items()->SetCommaText("red,green,blue");
    std::vector<int> Measured;
    Combo->OnMeasureItem = [&](TWinControl*, int Index, int& Height) {
        Measured.push_back(Index);
        Height = 20 + Index;
    };
    std::vector<int> Drawn;
    Combo->OnDrawItem = [&](TWinControl* Control, int Index, TRect Rect, TOwnerDrawState) {
        EXPECT_EQ(Control, Combo);
        Drawn.push_back(Index);
        Combo->Canvas()->FillRect(Rect);
    };
    Combo->SetItemIndex(2);
    Form->Show();
    Combo->Repaint();
    EXPECT_EQ(Measured, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SendMessageA(Combo->Handle(), CB_GETITEMHEIGHT, 2, 0), 22);
    EXPECT_FALSE(Drawn.empty());
    EXPECT_EQ(Drawn.back(), 2);
    Form->Free();
}

// A key reaches a combo box's key events once, whichever of its windows has the focus, as
// it reaches a plain edit's: the copy the platform hands on from one part of the box to
// another is no second key.
TEST(StdCtrls, AComboBoxHearsEachKeyOnce)
{
    TForm* Form = MakeForm(300, 200);
    auto* Edit = Place<TEdit>(Form, 8, 120, 100, 21);
    Form->Show();
    const auto KeyEvents = [](TWinControl* Control, WORD Key) {
        Control->SetFocus();
        Pump();
        TInputEventLog Log(Control);
        PostKeyStroke(GetFocus(), Key, {});
        return Log.Take();
    };
    for (const TComboBoxStyle Style : {csDropDown, csSimple, csDropDownList}) {
        auto* Combo = Place<TComboBox>(Form, 8, 8, 150, 100);
        Combo->SetStyle(Style);
        Combo->Items()->SetCommaText("a,b,c");
        for (const WORD Key : {WORD('Q'), WORD(VK_DOWN), WORD(VK_F5)}) {
            SCOPED_TRACE("style " + std::to_string(Style) + ", key " + std::to_string(Key));
            EXPECT_EQ(KeyEvents(Combo, Key), KeyEvents(Edit, Key));
        }
        Combo->Free();
    }
    Form->Free();
}

// A real double click on an editable box's edit part, or on a simple box's list, is the
// box's double click, once. (On a drop-down list box the first click opens the list, which
// takes the second.)
TEST(StdCtrls, AComboBoxHearsARealDoubleClickOnEachOfItsParts)
{
    struct TCase {
        const char* Name;
        TComboBoxStyle Style;
        std::function<HWND(TComboBox*)> Part;
    };
    const auto Edit = [](TComboBox* Combo) { return Combo->EditHandle(); };
    const TCase Cases[] = {
        {"drop-down, edit part", csDropDown, Edit},
        {"simple, edit part", csSimple, Edit},
        {"simple, list", csSimple, [](TComboBox* Combo) { return Combo->ListHandle(); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(300, 200);
        auto* Combo = Place<TComboBox>(Form, 8, 8, 150, 100);
        Combo->SetStyle(C.Style);
        Combo->SetHeight(100);
        Combo->Items()->SetCommaText("alpha,beta,gamma");
        Combo->SetItemIndex(0);
        int DblClicks = 0;
        Combo->OnDblClick = [&](TObject*) { ++DblClicks; };
        Form->Show();
        BringToFront(Form->Handle());
        Pump();
        HWND Part = C.Part(Combo);
        ASSERT_NE(Part, nullptr);
        DoubleClickAt(Part, {8, 5});
        Pump();
        EXPECT_EQ(DblClicks, 1);
        Form->Free();
        Pump();
    }
}

// A text typed into a combo box that matches no item is its text still when the box's window
// is made again, and so is one set while the box has no window.
// The parent hears of a list's or combo box's new window while it is made, and its handling
// is the caller's code: one that frees the box, or its form, ends the making with the silent
// exception, and the box's own part of the making touches nothing freed on the way out.
TEST(StdCtrls, AListOrComboBoxFreedWhileItsWindowIsMadeIsNotTouched)
{
    const struct {
        const char* Name;
        TWinControl* (*Make)(TForm* Form);
    } Boxes[] = {
        {"a combo box", [](TForm* Form) -> TWinControl* { return Place<TComboBox>(Form, 8, 8, 150, 100); }},
        {"a list box", [](TForm* Form) -> TWinControl* { return Place<TListBox>(Form, 8, 8, 150, 100); }},
    };
    for (const auto& Box : Boxes) {
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(std::string(Box.Name) + (FreesTheForm ? ", frees the form" : ", frees the box"));
            TForm* Form = MakeForm(300, 200);
            Form->Show();
            TWinControl* Made = Box.Make(Form);
            Made->DestroyHandle();
            int Handled = 0;
            FreeAtTheNextChildsMaking(Handled, Made, Form, FreesTheForm);
            {
                // The box's state as it was freed: a write that clears a flag shows.
                TFreedMemoryWatch Watch(fmKeepContents);
                EXPECT_THROW(Made->HandleNeeded(), EAbort);
                Application->ProcessMessages();
            }
            EXPECT_EQ(Handled, 1);
            EXPECT_EQ(Made, nullptr);
            EXPECT_EQ(Form == nullptr, FreesTheForm);
            FreeAndNil(Form);
        }
    }
}

TEST(StdCtrls, AComboBoxKeepsATextOfNoItemThroughANewWindow)
{
    TForm* Form = MakeForm(300, 200);
    Form->Show();
    const auto Make = [&]() -> TWinControl* {
        auto* Combo = Place<TComboBox>(Form, 8, 8, 150, 100);
        Combo->Items()->SetCommaText("a,b,c");
        return Combo;
    };
    for (const TComboBoxStyle Style : {csDropDown, csSimple}) {
        SCOPED_TRACE("style " + std::to_string(Style));
        auto* Combo = static_cast<TComboBox*>(Make());
        Combo->SetStyle(Style);
        Combo->SetText("typed");
        TFocusEventLog Log(Combo);
        RecreateWindow(Combo, true, Log);
        EXPECT_EQ(Combo->Text(), "typed");
        EXPECT_EQ(Combo->ItemIndex(), -1);
        const TWindowlessChange Run = ChangeWithAndWithoutWindow(
            [&] {
                auto* Made = static_cast<TComboBox*>(Make());
                Made->SetStyle(Style);
                return Made;
            },
            [](TWinControl* C) { static_cast<TComboBox*>(C)->SetText("later"); },
            [](TWinControl* C) { return static_cast<TComboBox*>(C)->Text(); });
        EXPECT_EQ(Run.WithWindow, "later");
        EXPECT_EQ(Run.WithoutWindow, "later");
    }
    Form->Free();
}

// An edit showing its text selected, in either layout, whose selection the keyboard or the
// pointer moves (the focus going on to a button, a click in its text, a key that moves the
// caret): the screen shows the edit as it stands then, as its prints do, nothing of the old
// selection left beside the text.
TEST(StdCtrls, AnEditShowsNothingOfASelectionThatMovedInEitherLayout)
{
    struct TMove {
        const char* Name;
        std::function<void(TEdit*, TButton*)> Make;
    };
    const TMove Moves[] = {
        {"the focus goes on with Tab", [](TEdit*, TButton*) { PressKey(VK_TAB); }},
        {"a click on a button",
         [](TEdit*, TButton* Button) {
             ClickAt(Button->Handle(), {10, 10});
         }},
        {"a click in the text",
         [](TEdit* Edit, TButton*) {
             ClickAt(Edit->Handle(), {12, 8});
         }},
        {"End", [](TEdit*, TButton*) { PressKey(VK_END); }},
    };
    for (const bool Mirrored : {false, true})
        for (const TMove& Move : Moves) {
            SCOPED_TRACE(std::string(Move.Name) + (Mirrored ? ", mirrored" : ", left to right"));
            TForm* Form = MakeForm(240, 60);
            Form->HandleNeeded();
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            auto* Edit = Place<TEdit>(Form, 10, 10, 120, 24);
            Edit->SetText("Ports");
            auto* Button = Place<TButton>(Form, 150, 10, 70, 24);
            Button->SetCaption("Go");
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            Edit->SetFocus();
            Pump();
            ASSERT_EQ(Edit->SelLength(), 5) << "entering the edit selects its text";
            Move.Make(Edit, Button);
            TakeThePointer();
            // The caret is the system's, drawn over the screen alone.
            if (GetFocus() == Edit->Handle())
                HideCaret(Edit->Handle());
            EXPECT_EQ(PrintsDifferFromScreen(Edit->Handle(), {TPrintRoute::Print, TPrintRoute::PrintWindow}), "");
            Form->Free();
        }
}

// A text set while an edit has no window leaves the selection and the modified mark as the
// same text set in its window does.
TEST(StdCtrls, AnEditsTextSetWithoutAWindowEndsAsInTheWindow)
{
    TForm* Form = MakeForm(300, 200);
    Form->Show();
    struct TCase {
        const char* Name;
        std::function<TCustomEdit*()> Make;
        std::function<void(TCustomEdit*)> Change;
    };
    const TCase Cases[] = {
        {"edit", [&] { return static_cast<TCustomEdit*>(Place<TEdit>(Form, 8, 8, 150, 21)); },
         [](TCustomEdit* E) { E->SetText("changed"); }},
        {"memo", [&] { return static_cast<TCustomEdit*>(Place<TMemo>(Form, 8, 8, 150, 80)); },
         [](TCustomEdit* E) { static_cast<TMemo*>(E)->Lines()->Insert(0, "zero"); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TWindowlessChange Run = ChangeWithAndWithoutWindow(
            [&]() -> TWinControl* {
                TCustomEdit* Edit = Case.Make();
                Edit->SetText("one\r\ntwo");
                Edit->SetSelStart(5);
                Edit->SetSelLength(2);
                Edit->SetModified(true);
                return Edit;
            },
            [&](TWinControl* C) { Case.Change(static_cast<TCustomEdit*>(C)); },
            [](TWinControl* C) {
                auto* Edit = static_cast<TCustomEdit*>(C);
                return Edit->Text() + " selected " + std::to_string(Edit->SelStart()) + "+" +
                       std::to_string(Edit->SelLength()) + (Edit->Modified() ? " modified" : "");
            });
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
    }
    Form->Free();
}

TEST(StdCtrls, ListBoxSelectionWithObjectsAndMultipleSelection)
{
    TForm* Form = MakeForm(200, 160);
    auto* List = Place<TListBox>(Form, 8, 8, 150, 120);
    TTag A(1);
    TTag B(2);
    List->Items()->AddObject("KEL2-10", &A);
    List->Items()->AddObject("KEL8", &B);
    List->SetItemIndex(1);
    int Clicks = 0;
    List->OnClick = [&](TObject*) { ++Clicks; };
    Form->Show();
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_TRUE(List->Selected(1));
    EXPECT_EQ(List->Items()->Objects(List->ItemIndex()), &B);
    // The user's click on an item.
    const TRect First = List->ItemRect(0);
    SendMessageA(List->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(First.Left + 2, First.Top + 2));
    SendMessageA(List->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(First.Left + 2, First.Top + 2));
    EXPECT_EQ(List->ItemIndex(), 0);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(List->ItemAtPos({First.Left + 2, First.Top + 2}, true), 0);
    EXPECT_EQ(List->ItemAtPos({2, 110}, true), -1);
    EXPECT_EQ(List->ItemAtPos({2, 110}, false), 2);

    List->SetMultiSelect(true);
    List->Items()->Add("KEL2-10/100");
    List->SetSelected(0, true);
    List->SetSelected(2, true);
    EXPECT_EQ(List->SelCount(), 2);
    List->RecreateWnd();
    EXPECT_EQ(List->SelCount(), 2);
    List->DeleteSelected();
    EXPECT_EQ(List->Items()->CommaText(), "KEL8");
    EXPECT_THROW(List->Selected(3), EListError);
    Form->Free();
}

TEST(StdCtrls, OwnerDrawnListBoxPaintsThroughOnDrawItem)
{
    TForm* Form = MakeForm(200, 120);
    auto* List = Place<TListBox>(Form, 8, 8, 150, 100);
    List->SetStyle(lbOwnerDrawFixed);
    List->SetItemHeight(18);
    List->Items()->SetCommaText("one,two");
    std::vector<int> Drawn;
    List->OnDrawItem = [&](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
        Drawn.push_back(Index);
        List->Canvas()->Brush()->SetColor(Index == 0 ? clRed : clBlue);
        List->Canvas()->FillRect(Rect);
    };
    Form->Show();
    List->Repaint();
    ASSERT_GE(Drawn.size(), 2u);
    EXPECT_EQ(List->ItemRect(1).Height(), 18);
    TBitmapPtr Shot = Snapshot(List);
    const TRect Second = List->ItemRect(1);
    EXPECT_EQ(Shot->Canvas()->Pixels(Second.Left + 5, Second.Top + 5), clBlue);
    Form->Free();
}

// OnDrawItem is the caller's code: one that frees the list or combo box, or its form, while
// the platform paints an item leaves both, and the control's canvas, untouched afterwards.
// The system draws a focused item once more as the window goes: a control being freed hands
// that item to no handler.
TEST(StdCtrls, AnOwnerDrawnListFreedByItsDrawingHandlerIsNotUsedAfterwards)
{
    for (const bool Combo : {false, true})
        for (const bool Focused : {false, true})
            for (const bool FreesTheForm : {false, true}) {
                SCOPED_TRACE(Combo ? "combo box" : "list box");
                SCOPED_TRACE(Focused ? "focused" : "not focused");
                SCOPED_TRACE(FreesTheForm ? "frees the form" : "frees the control");
                TForm* Form = MakeForm(200, 120);
                TWinControl* Control = nullptr;
                int Handled = 0;
                const auto Free = [&](auto&&...) {
                    ++Handled;
                    if (FreesTheForm)
                        FreeAndNil(Form);
                    else
                        FreeAndNil(Control);
                };
                if (Combo) {
                    auto* Box = Place<TComboBox>(Form, 8, 8, 150, 24);
                    Box->SetStyle(csOwnerDrawFixed);
                    Box->Items()->SetCommaText("one,two");
                    Box->SetItemIndex(0);
                    Control = Box;
                } else {
                    auto* List = Place<TListBox>(Form, 8, 8, 150, 100);
                    List->SetStyle(lbOwnerDrawFixed);
                    List->Items()->SetCommaText("one,two");
                    List->SetItemIndex(0);
                    Control = List;
                }
                auto* Other = Place<TEdit>(Form, 165, 8, 30, 21);
                Form->Show();
                (Focused ? Control : Other)->SetFocus();
                Pump();
                ASSERT_EQ(Control->Focused(), Focused);
                if (Combo)
                    static_cast<TComboBox*>(Control)->OnDrawItem = Free;
                else
                    static_cast<TListBox*>(Control)->OnDrawItem = Free;
                {
                    TFreedMemoryWatch Watch;
                    RedrawWindow(Control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                    Pump();
                }
                EXPECT_EQ(Handled, 1);
                if (FreesTheForm) {
                    EXPECT_EQ(Form, nullptr);
                    continue;
                }
                EXPECT_EQ(Control, nullptr);
                Form->Free();
            }
}

TEST(StdCtrls, LabelSizesToItsTextAndFocusesItsControlByAccelerator)
{
    TForm* Form = MakeForm(200, 80);
    auto* Label = Place<TLabel>(Form, 100, 8, 10, 10);
    auto* Edit = Place<TEdit>(Form, 8, 40, 100, 21);
    auto* Other = Place<TEdit>(Form, 110, 40, 80, 21);
    Label->SetCaption("&Name");
    EXPECT_GT(Label->Width(), 10);
    // A right-justified label keeps its right edge.
    const int Right = Label->Left() + Label->Width();
    Label->SetAlignment(taRightJustify);
    Label->SetCaption("&Name of the box");
    EXPECT_EQ(Label->Left() + Label->Width(), Right);
    Label->SetFocusControl(Edit);
    Form->Show();
    Other->SetFocus();
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'N', 0), 1);
    EXPECT_TRUE(Edit->Focused());
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'Q', 0), 0);
    // Freeing the focus control leaves the label without one.
    Edit->Free();
    EXPECT_EQ(Label->FocusControl(), nullptr);
    Form->Free();
}

TEST(StdCtrls, StaticTextAndGroupBox)
{
    TForm* Form = MakeForm(240, 160);
    auto* Static = Place<TStaticText>(Form, 8, 8, 10, 10);
    auto* Group = Place<TGroupBox>(Form, 8, 40, 200, 100);
    auto* Inside = Place<TEdit>(Group, 0, 0, 10, 10);
    Inside->SetAlign(alClient);
    Group->SetCaption("Port 1");
    Static->SetCaption("&Firmware 2.1");
    Static->SetFocusControl(Inside);
    // The static text takes its text's size; a sunken border adds to it.
    const int Width = Static->Width();
    EXPECT_GT(Width, 10);
    Static->SetBorderStyle(sbsSunken);
    EXPECT_GT(Static->Width(), Width);
    Form->Show();
    EXPECT_NE(GetWindowLongA(Static->Handle(), GWL_STYLE) & SS_SUNKEN, 0);
    EXPECT_EQ(Static->Text(), "&Firmware 2.1");
    EXPECT_EQ(Form->Perform(CM_DIALOGCHAR, 'F', 0), 1);
    EXPECT_TRUE(Inside->Focused());
    // The group box's children stay below its caption and inside its frame.
    EXPECT_GT(Inside->Top(), 8);
    EXPECT_GT(Inside->Left(), 0);
    EXPECT_LT(Inside->Left() + Inside->Width(), Group->Width());
    EXPECT_LT(Inside->Top() + Inside->Height(), Group->Height());
    Form->Free();
}

// An auto-sized control fits itself to its content whenever it is given a size, before its
// window is made or once it is shown; one that is not keeps what it is given either way.
TEST(StdCtrls, AnAutoSizedControlGivenASizeWhileShownFitsItAsOneGivenItBefore)
{
    struct TCase {
        const char* Name;
        std::function<TControl*(TWinControl*)> Make;
        TRect Given;
        bool Fits;
    };
    const TCase Cases[] = {
        {"an edit", [](TWinControl* Form) { return Place<TEdit>(Form, 8, 8, 100, 21); }, {8, 8, 108, 48}, true},
        {"a static text",
         [](TWinControl* Form) {
             auto* Text = Place<TStaticText>(Form, 8, 8, 65, 17);
             Text->SetCaption("Words");
             return Text;
         },
         {8, 8, 148, 48},
         true},
        {"an edit not auto-sized",
         [](TWinControl* Form) {
             auto* Edit = Place<TEdit>(Form, 8, 8, 100, 21);
             Edit->SetAutoSize(false);
             return Edit;
         },
         {8, 8, 108, 48},
         false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRect Shown[2];
        for (int Made = 0; Made < 2; ++Made) {
            TForm* Form = MakeForm(200, 80);
            TControl* Control = C.Make(Form);
            if (Made)
                Control->SetBoundsRect(C.Given);
            Form->Show();
            if (!Made)
                Control->SetBoundsRect(C.Given);
            Pump();
            Shown[Made] = Control->BoundsRect();
            Form->Free();
        }
        EXPECT_EQ(Shown[0], Shown[1]);
        EXPECT_EQ(Shown[1] == C.Given, !C.Fits);
    }
}

TEST(StdCtrls, LabelPaintsItsTextInItsFontColour)
{
    TForm* Form = MakeForm(120, 40);
    Form->SetColor(clWhite);
    auto* Label = Place<TLabel>(Form, 4, 4, 10, 10);
    Label->SetTransparent(true);
    Label->Font()->SetColor(clRed);
    Label->Font()->SetSize(14);
    Label->SetCaption("WWW");
    Form->Show();
    TBitmapPtr Shot = Snapshot(Form);
    const TRect Box = Label->BoundsRect();
    // The text is red, its smoothed edges red on white; nothing else shows.
    int Red = 0;
    int Other = 0;
    for (int Y = Box.Top; Y < Box.Bottom; ++Y)
        for (int X = Box.Left; X < Box.Right; ++X) {
            const TColor C = Shot->Canvas()->Pixels(X, Y);
            const int R = C & 0xFF;
            const int G = (C >> 8) & 0xFF;
            const int B = (C >> 16) & 0xFF;
            Red += C == clRed;
            Other += R != 255 || G != B;
        }
    EXPECT_GT(Red, 20);
    EXPECT_EQ(Other, 0);
    // Outside the label the form shows.
    EXPECT_EQ(Shot->Canvas()->Pixels(Box.Right + 2, Box.Top), clWhite);
    Form->Free();
}

TEST(StdCtrls, ScrollBarKeepsThePositionInRangeAndFollowsTheUser)
{
    TForm* Form = MakeForm(200, 80);
    auto* Bar = Place<TScrollBar>(Form, 8, 8, 150, 17);
    std::vector<int> Changes;
    Bar->OnChange = [&](TObject*) { Changes.push_back(Bar->Position()); };
    Bar->SetParams(50, 0, 200);
    Bar->SetPosition(500);
    EXPECT_EQ(Bar->Position(), 200);
    EXPECT_THROW(Bar->SetParams(0, 10, 5), EInvalidOperation);
    Form->Show();
    Bar->SetLargeChange(20);
    SendMessageA(Form->Handle(), WM_HSCROLL, SB_PAGEUP, reinterpret_cast<LPARAM>(Bar->Handle()));
    EXPECT_EQ(Bar->Position(), 180);
    EXPECT_EQ(GetScrollPos(Bar->Handle(), SB_CTL), 180);
    Bar->SetPageSize(10);
    EXPECT_EQ(Bar->Position(), 180);
    SendMessageA(Form->Handle(), WM_HSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(Bar->Handle()));
    EXPECT_EQ(Bar->Position(), 191);
    EXPECT_EQ(Changes, (std::vector<int>{50, 200, 180, 191}));
    Form->Free();
}

// A handler of a held arrow's step (OnScroll or OnChange, at the first step or a repeat) may
// disable or hide the scroll bar: the press ends there. No step follows while the button is held, the mouse is let go,
// the bar shows no pressed arrow once enabled and shown again, and the form's next click
// reaches another button.
TEST(StdCtrls, AScrollBarItsStepDisablesOrHidesStepsNoMore)
{
    for (const bool ByChange : {false, true})
        for (const int At : {1, 2})
            for (const TPressCut Cut : AllPressCuts) {
                SCOPED_TRACE(testing::Message() << PressCutName(Cut) << (ByChange ? " by OnChange" : " by OnScroll")
                                                << (At == 1 ? " at the first step" : " at a repeat"));
                TForm* Form = MakeForm(240, 80);
                auto* Other = Place<TButton>(Form, 8, 40, 40, 25);
                auto* Bar = Place<TScrollBar>(Form, 8, 8, 150, 17);
                Bar->SetParams(50, 0, 200);
                int Steps = 0;
                int OtherClicks = 0;
                Other->OnClick = [&OtherClicks](TObject*) { ++OtherClicks; };
                const auto Step = [&] {
                    if (++Steps == At)
                        CutPress(Bar, Cut);
                    // The press running on would hold the test here for good.
                    else if (Steps == At + 3)
                        LetGoFromInsideThePress();
                };
                if (ByChange)
                    Bar->OnChange = [&](TObject*) { Step(); };
                else
                    Bar->OnScroll = [&](TObject*, TScrollCode Code, int&) {
                        if (Code == scLineDown)
                            Step();
                    };
                Form->Show();
                ASSERT_TRUE(BringToFront(Form->Handle()));
                HoldOn(Bar, {145, 8});
                Pump();
                EXPECT_EQ(Steps, At);
                EXPECT_EQ(Bar->Position(), 50 + At);
                EXPECT_EQ(GetCapture(), nullptr);
                Bar->OnChange = nullptr;
                Bar->OnScroll = nullptr;
                UndoCut(Bar);
                SCROLLBARINFO Info{};
                Info.cbSize = sizeof(Info);
                GetScrollBarInfo(Bar->Handle(), OBJID_CLIENT, &Info);
                EXPECT_EQ(Info.rgstate[5] & STATE_SYSTEM_PRESSED, 0u) << "the arrow shows pressed";
                ClickAt(Other->Handle(), {5, 5});
                EXPECT_EQ(OtherClicks, 1);
                Form->Free();
            }
    RestAway();
}

TEST(StdCtrls, ButtonAndCheckBoxRunTheirAction)
{
    TForm* Form = MakeForm(200, 80);
    auto* List = New<TActionList>(Form);
    auto* Toggle = New<TAction>(Form);
    Toggle->SetActionList(List);
    Toggle->SetCaption("LED");
    Toggle->SetAutoCheck(true);
    int Executed = 0;
    Toggle->OnExecute = [&](TObject*) { ++Executed; };
    auto* Button = Place<TButton>(Form, 8, 8, 75, 25);
    auto* Box = Place<TCheckBox>(Form, 90, 8, 100, 17);
    Button->SetAction(Toggle);
    Box->SetAction(Toggle);
    EXPECT_EQ(Button->Caption(), "LED");
    EXPECT_EQ(Box->Caption(), "LED");
    Form->Show();

    ClickButton(Button);
    EXPECT_EQ(Executed, 1);
    EXPECT_TRUE(Toggle->Checked());
    EXPECT_TRUE(Box->Checked());

    Toggle->SetEnabled(false);
    EXPECT_FALSE(Button->Enabled());
    EXPECT_FALSE(Box->Enabled());
    Toggle->Free();
    EXPECT_EQ(Button->Action(), nullptr);
    Form->Free();
}

TEST(StdCtrls, AFormWithTheStandardControlsLaysThemOutAndShowsThem)
{
    TShowcase Showcase;
    TForm* Form = Showcase.Form;
    Form->Show();
    Pump();
    EXPECT_EQ(Showcase.Tools->BoundsRect(), Bounds(0, 0, 560, Showcase.Tools->Height()));
    EXPECT_EQ(Showcase.Status->BoundsRect(), Bounds(0, 370, 560, 30));
    EXPECT_EQ(Showcase.Side->Left(), 0);
    EXPECT_EQ(Showcase.Pages->Left(), 233);
    EXPECT_EQ(Showcase.Pages->Width(), 560 - 233);
    EXPECT_EQ(Showcase.Close->Left(), 560 - 8 - 75);

    // The form grows: aligned controls stretch, anchored ones keep their distances.
    Form->SetClientSize(640, 460);
    EXPECT_EQ(Showcase.Status->BoundsRect(), Bounds(0, 430, 640, 30));
    EXPECT_EQ(Showcase.Pages->Width(), 640 - 233);
    EXPECT_EQ(Showcase.Side->Height(), 460 - Showcase.Tools->Height() - 30);
    EXPECT_EQ(Showcase.Close->Left(), 640 - 8 - 75);
    EXPECT_EQ(Showcase.Grid->Width(), Showcase.Pages->DisplayRect().Width());
    Form->SetClientSize(560, 400);
    Pump();
    for (int I = 0; I < Showcase.Side->ControlCount(); ++I) {
        auto* Windowed = dynamic_cast<TWinControl*>(Showcase.Side->Controls(I));
        if (Windowed) {
            EXPECT_TRUE(Windowed->Showing()) << Windowed->Name();
        }
    }

    // A picture of the form for a person to look at.
    const std::string Path = PictureFolder() + "stdctrls-form.bmp";
    TBitmapPtr Picture = PrintForm(Form);
    Picture->SaveToFile(Path);
    EXPECT_TRUE(FileExists(Path));
    // The picture shows the status panel's face (right of its caption, whatever the face of
    // the font) and the grid's white cells.
    const TPoint Status = Showcase.Status->ClientToScreen({Showcase.Status->Width() / 2, 15});
    const TRect Empty = Showcase.Grid->CellRect(3, 4);
    const TPoint Cell = Showcase.Grid->ClientToScreen({Empty.Right - 3, Empty.Bottom - 3});
    RECT Window;
    GetWindowRect(Form->Handle(), &Window);
    EXPECT_EQ(Picture->Canvas()->Pixels(Status.X - Window.left, Status.Y - Window.top), ColorToRGB(clBtnFace));
    EXPECT_EQ(Picture->Canvas()->Pixels(Cell.X - Window.left, Cell.Y - Window.top), clWhite);
}

// An item chosen while the list has no window is scrolled into view when the window comes,
// as choosing it in the window does; the list's own scroll place is kept otherwise.
TEST(StdCtrls, AnItemChosenWithoutAWindowShowsAsInTheWindow)
{
    TForm* Form = MakeForm(300, 200);
    Form->Show();
    for (const bool Multi : {false, true}) {
        for (const int Chosen : {1, 10}) {
            SCOPED_TRACE("item " + std::to_string(Chosen) + (Multi ? ", multiple selection" : ""));
            const TWindowlessChange Run = ChangeWithAndWithoutWindow(
                [&]() -> TWinControl* {
                    auto* List = Place<TListBox>(Form, 8, 8, 150, 50);
                    List->SetMultiSelect(Multi);
                    for (int I = 0; I < 12; ++I)
                        List->Items()->Add("item " + std::to_string(I));
                    List->SetTopIndex(5);
                    return List;
                },
                [&](TWinControl* C) { static_cast<TListBox*>(C)->SetItemIndex(Chosen); },
                [](TWinControl* C) {
                    auto* List = static_cast<TListBox*>(C);
                    return "chosen " + std::to_string(List->ItemIndex()) + " top " + std::to_string(List->TopIndex());
                });
            EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
        }
        // A window made again keeps the scroll place, also away from the chosen item.
        auto* List = Place<TListBox>(Form, 8, 8, 150, 50);
        List->SetMultiSelect(Multi);
        for (int I = 0; I < 12; ++I)
            List->Items()->Add("item " + std::to_string(I));
        List->SetItemIndex(1);
        List->SetTopIndex(5);
        List->RecreateWnd();
        EXPECT_EQ(List->ItemIndex(), 1);
        EXPECT_EQ(List->TopIndex(), 5);
    }
    Form->Free();
}

// A list's selection belongs to its items: items inserted, deleted, replaced, exchanged,
// sorted or cleared while the list has no window leave the selection where the same change
// made with the window leaves it.
TEST(StdCtrls, AListsSelectionFollowsItsItemsChangedWithoutAWindow)
{
    struct TCase {
        const char* Name;
        std::function<void(TListBox*)> Change;
    };
    const TCase Cases[] = {
        {"inserted before", [](TListBox* L) { L->Items()->Insert(0, "new"); }},
        {"inserted after", [](TListBox* L) { L->Items()->Insert(2, "new"); }},
        {"deleted before", [](TListBox* L) { L->Items()->Delete(0); }},
        {"selected deleted", [](TListBox* L) { L->Items()->Delete(1); }},
        {"replaced", [](TListBox* L) { L->Items()->Put(3, "renamed"); }},
        {"exchanged", [](TListBox* L) { L->Items()->Exchange(0, 1); }},
        {"sorted", [](TListBox* L) { L->SetSorted(true); }},
        {"items cleared and filled", [](TListBox* L) { L->Items()->SetCommaText("x,y,z,w"); }},
        {"selected deleted by the list", [](TListBox* L) { L->DeleteSelected(); }},
    };
    TForm* Form = MakeForm(300, 200);
    Form->Show();
    for (const bool Multi : {false, true}) {
        for (const TCase& Case : Cases) {
            SCOPED_TRACE(std::string(Case.Name) + (Multi ? ", multiple selection" : ""));
            const auto Make = [&]() -> TWinControl* {
                auto* List = Place<TListBox>(Form, 8, 8, 150, 120);
                List->SetMultiSelect(Multi);
                List->Items()->SetCommaText("c,a,d,b");
                List->SetSelected(1, true);
                if (Multi)
                    List->SetSelected(3, true);
                return List;
            };
            // The focused item of a multiple selection keeps its place as items come and
            // go, with the window or without; the selection marks are what follow the items.
            const auto Read = [Multi](TWinControl* Control) {
                auto* List = static_cast<TListBox*>(Control);
                std::string Text;
                for (int I = 0; I < List->Count(); ++I)
                    Text += List->Items()->Strings(I) + (List->Selected(I) ? "* " : " ");
                return Multi ? Text : Text + "index " + std::to_string(List->ItemIndex());
            };
            const TWindowlessChange Run = ChangeWithAndWithoutWindow(
                Make, [&](TWinControl* C) { Case.Change(static_cast<TListBox*>(C)); }, Read);
            EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
        }
    }
    Form->Free();
}

// A label given a new reading order shows it at once: its text moves to the other side, as
// it paints now.
TEST(StdCtrls, ALabelShowsANewReadingOrderAtOnce)
{
    TForm* Form = MakeForm(200, 80);
    auto* Holder = Place<TTestBox>(Form, 10, 10, 120, 30);
    auto* Label = New<TLabel>(Form);
    Label->SetAutoSize(false);
    Label->SetParent(Holder);
    Label->SetBounds(0, 0, 120, 30);
    Label->SetCaption("Port 1");
    Form->Show();
    BringToFront(Form->Handle());
    Pump();
    Label->SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(DrawingDiffersFromScreen(Holder->Handle(), TPrintArea::Window,
                                       [&](HDC DC) { Holder->PaintTo(DC, 0, 0); }),
              "");
    Form->Free();
}

// A combo box paints (PaintTo) its client area as the screen shows it, the system's edit
// within a drop-down one included.
TEST(StdCtrls, AComboBoxPaintsItsEditAsTheScreenShowsIt)
{
    struct TCase {
        const char* Name;
        TComboBoxStyle Style;
    };
    const TCase Cases[] = {{"drop-down list", csDropDownList}, {"drop-down", csDropDown}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 120);
        auto* Combo = Place<TComboBox>(Form, 10, 10, 150, 24);
        Combo->SetStyle(C.Style);
        for (const char* Text : {"First", "Second"})
            Combo->Items()->Add(Text);
        Combo->SetItemIndex(0);
        // The focus elsewhere: the caret is the system's, drawn over the screen alone.
        auto* Other = Place<TTestBox>(Form, 170, 10, 20, 20);
        Form->Show();
        BringToFront(Form->Handle());
        Other->SetFocus();
        Pump();
        RECT Window;
        GetWindowRect(Combo->Handle(), &Window);
        POINT Client{0, 0};
        ClientToScreen(Combo->Handle(), &Client);
        const int X = Window.left - Client.x;
        const int Y = Window.top - Client.y;
        EXPECT_EQ(DrawingDiffersFromScreen(Combo->Handle(), TPrintArea::Client,
                                           [&](HDC DC) { Combo->PaintTo(DC, X, Y); }),
                  "");
        Form->Free();
    }
}

// A combo box of each style, printed through its parent (the parent's print with its
// children, the system's print of the parent, the parent's PaintTo), shows what the screen
// shows: the system's edit and list within it at their places, on a form laid out either way,
// also printed into a DC laid out as the parent's own. A simple box's list is a plain system
// list: its sunken edge shows around it, and its bar beside it when it holds more items than it
// shows.
TEST(StdCtrls, AComboBoxPrintedWithItsParentShowsItsPartsAsTheScreenShowsThem)
{
    struct TCase {
        const char* Name;
        TComboBoxStyle Style;
        int Height;
        int Items;
    };
    // A list with more items than it shows has a bar on one side of its frame only.
    const TCase Cases[] = {{"simple", csSimple, 90, 2},
                           {"simple, its list with a scroll bar", csSimple, 90, 12},
                           {"drop-down", csDropDown, 24, 2},
                           {"drop-down list", csDropDownList, 24, 2}};
    struct TRoute {
        const char* Name;
        std::function<TPixels(TWinControl*)> Print;
    };
    const TRoute Routes[] = {
        {"WM_PRINT", [](TWinControl* P) { return PrintedPixels(P->Handle(), TPrintRoute::Print); }},
        {"PrintWindow", [](TWinControl* P) { return PrintedPixels(P->Handle(), TPrintRoute::PrintWindow); }},
        {"PaintTo",
         [](TWinControl* P) {
             return DrawnPixels(P->Handle(), TPrintArea::Window, [P](HDC DC) { P->PaintTo(DC, 0, 0); });
         }},
        // As a skinned parent asks a plain child: into a DC laid out as the child's own.
        {"WM_PRINT into a DC laid out as the window's",
         [](TWinControl* P) {
             return DrawnPixels(P->Handle(), TPrintArea::Window, [P](HDC DC) {
                 if (GetWindowLongPtrA(P->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL)
                     SetLayout(DC, LAYOUT_RTL);
                 SendMessageA(P->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(DC),
                              PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
                 SetLayout(DC, 0);
             });
         }},
    };
    for (const bool Mirrored : {false, true}) {
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(C.Name) + (Mirrored ? ", right to left" : ""));
            TForm* Form = MakeForm(240, 150);
            auto* Parent = Place<TPanel>(Form, 10, 10, 200, 120);
            Parent->SetBevelOuter(bvNone);
            auto* Combo = New<TComboBox>(Parent);
            Combo->SetStyle(C.Style);
            // Off the parent's middle, so a place taken from the wrong side shows.
            Combo->SetBounds(8, 6, 150, C.Height);
            Combo->SetParent(Parent);
            for (int Item = 0; Item < C.Items; ++Item)
                Combo->Items()->Add(Item == 0   ? std::string("First")
                                    : Item == 1 ? std::string("Second")
                                                : "Item " + std::to_string(Item));
            Combo->SetItemIndex(0);
            // The focus elsewhere: the caret is the system's, drawn over the screen alone.
            auto* Other = Place<TTestBox>(Form, 215, 10, 20, 20);
            Form->Show();
            BringToFront(Form->Handle());
            if (Mirrored)
                LayOutWindowRightToLeft(Form->Handle());
            Other->SetFocus();
            Pump();
            for (const TRoute& Route : Routes) {
                SCOPED_TRACE(Route.Name);
                EXPECT_EQ(PixelsDiffer(ScreenPixels(Parent->Handle(), TPrintArea::Window), Route.Print(Parent)), "");
            }
            Form->Free();
        }
    }
}

// A simple combo box made before its form is laid out right to left shows its list as the
// system's own simple combo box made in the mirrored form shows it: its sunken edge whole and
// mirrored, its bar inside its window on the left.
TEST(StdCtrls, ASimpleComboBoxOnAFormLaidOutRightToLeftShowsItsListAsOneMadeMirrored)
{
    TForm* Form = MakeForm(240, 230);
    auto* Parent = Place<TPanel>(Form, 10, 10, 200, 210);
    Parent->SetBevelOuter(bvNone);
    auto* Combo = New<TComboBox>(Parent);
    Combo->SetStyle(csSimple);
    Combo->SetBounds(8, 6, 150, 90);
    Combo->SetParent(Parent);
    for (int Item = 0; Item < 12; ++Item)
        Combo->Items()->Add("Item " + std::to_string(Item));
    Combo->SetItemIndex(0);
    auto* Other = Place<TTestBox>(Form, 0, 0, 8, 8);
    Form->Show();
    BringToFront(Form->Handle());
    LayOutWindowRightToLeft(Form->Handle());
    const HWND Plain = CreateWindowExA(0, "COMBOBOX", "",
                                       WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_SIMPLE | CBS_HASSTRINGS |
                                           CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT,
                                       8, 110, 150, 90, Parent->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(Plain, nullptr);
    SendMessageA(Plain, WM_SETFONT, SendMessageA(Combo->Handle(), WM_GETFONT, 0, 0), FALSE);
    for (int Item = 0; Item < 12; ++Item)
        SendMessageA(Plain, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Item " + std::to_string(Item)).c_str()));
    SendMessageA(Plain, CB_SETCURSEL, 0, 0);
    Other->SetFocus();
    Pump();
    const auto ListOf = [](HWND Box) {
        COMBOBOXINFO Info{};
        Info.cbSize = sizeof(Info);
        GetComboBoxInfo(Box, &Info);
        return Info.hwndList;
    };
    const auto BarInWindow = [](HWND List) {
        SCROLLBARINFO Bar{};
        Bar.cbSize = sizeof(Bar);
        GetScrollBarInfo(List, OBJID_VSCROLL, &Bar);
        RECT Window;
        GetWindowRect(List, &Window);
        OffsetRect(&Bar.rcScrollBar, -Window.left, -Window.top);
        return Bar.rcScrollBar;
    };
    const HWND List = ListOf(Combo->Handle());
    const HWND PlainList = ListOf(Plain);
    const RECT Bar = BarInWindow(List);
    const RECT PlainBar = BarInWindow(PlainList);
    EXPECT_TRUE(EqualRect(&Bar, &PlainBar));
    // The system's list laid out right to left leaves its client's column at the far edge
    // unpainted (so does a plain list box made mirrored): what its parent drew beneath shows
    // there, the panel's colour under the plain box, the combo box's own under this one.
    const RECT Client = ClientAreaInWindow(List);
    const auto WithoutFarColumn = [&](TPixels Shown) {
        for (int Y = Client.top; Y < Client.bottom; ++Y)
            Shown.Bits[static_cast<size_t>(Y) * Shown.Width + Client.right - 1] = 0;
        return Shown;
    };
    EXPECT_EQ(PixelsDiffer(WithoutFarColumn(ScreenPixels(PlainList, TPrintArea::Window)),
                           WithoutFarColumn(ScreenPixels(List, TPrintArea::Window))),
              "");
    DestroyWindow(Plain);
    Form->Free();
}

// A simple combo box shows its list below its edit: it keeps the height it is given, set
// before it has a window or after, through a change of its font, so the list shows.
TEST(StdCtrls, ASimpleComboBoxKeepsTheHeightItIsGivenAndShowsItsList)
{
    struct TCase {
        const char* Name;
        std::function<void(TComboBox*, TWinControl*)> Give;
    };
    const TCase Cases[] = {
        {"before it is placed",
         [](TComboBox* Combo, TWinControl* Parent) {
             Combo->SetBounds(8, 8, 150, 90);
             Combo->SetParent(Parent);
         }},
        {"once shown",
         [](TComboBox* Combo, TWinControl* Parent) {
             Combo->SetParent(Parent);
             Combo->HandleNeeded();
             Combo->SetBounds(8, 8, 150, 90);
         }},
        {"and then a new font",
         [](TComboBox* Combo, TWinControl* Parent) {
             Combo->SetBounds(8, 8, 150, 90);
             Combo->SetParent(Parent);
             Combo->HandleNeeded();
             Combo->Font()->SetSize(12);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 120);
        auto* Combo = New<TComboBox>(Form);
        Combo->SetStyle(csSimple);
        for (const char* Text : {"First", "Second", "Third"})
            Combo->Items()->Add(Text);
        C.Give(Combo, Form);
        Form->Show();
        Pump();
        EXPECT_EQ(Combo->Height(), 90);
        RECT Box;
        RECT List;
        GetWindowRect(Combo->Handle(), &Box);
        GetWindowRect(Combo->ListHandle(), &List);
        EXPECT_EQ(Box.bottom - Box.top, 90);
        EXPECT_GE(List.bottom - List.top,
                  3 * static_cast<int>(SendMessageA(Combo->ListHandle(), LB_GETITEMHEIGHT, 0, 0)));
        Form->Free();
    }
}

// A check box's focus frame: the screen shows it as the box's whole paint draws it, after a
// press or a click by the mouse, the space key or a change in code, also where the system
// told the box to hide focus frames (its UI state); every print shows what the screen shows.
TEST(StdCtrls, AFocusedCheckBoxShowsTheFocusFrameItsPaintDrawsAfterEveryChangeAndPrintsIt)
{
    struct TCase {
        const char* Name;
        bool HideFocus;
        std::function<void(TCheckBox*)> Enter;
    };
    const auto PostedPress = [](TCheckBox* Box) {
        PostMessageA(Box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        Pump();
    };
    const TCase Cases[] = {
        {"a posted press", false, PostedPress},
        {"a posted press and release", false,
         [](TCheckBox* Box) {
             PostMessageA(Box->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
             PostMessageA(Box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
             Pump();
         }},
        {"a click", false,
         [](TCheckBox* Box) {
             ClickAt(Box->Handle(), {5, 5});
         }},
        {"a double click", false,
         [](TCheckBox* Box) {
             DoubleClickAt(Box->Handle(), {5, 5});
         }},
        {"the space key", false,
         [](TCheckBox* Box) {
             Box->SetFocus();
             PressKey(VK_SPACE);
         }},
        {"a posted press, focus frames hidden", true, PostedPress},
        {"checked in code while focused", false,
         [](TCheckBox* Box) {
             Box->SetFocus();
             Pump();
             Box->SetChecked(true);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 100);
        auto* Box = Place<TCheckBox>(Form, 10, 10, 120, 24);
        Box->SetCaption("Port");
        Place<TCheckBox>(Form, 10, 50, 120, 24)->SetCaption("Other");
        Form->Show();
        BringToFront(Form->Handle());
        Pump();
        if (C.HideFocus)
            SendMessageA(Box->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
        C.Enter(Box);
        Pump();
        ASSERT_EQ(GetFocus(), Box->Handle());
        EXPECT_EQ(PrintsDifferFromScreen(Box->Handle()), "");
        EXPECT_EQ(DrawingDiffersFromScreen(Box->Handle(), TPrintArea::Window,
                                           [Box](HDC DC) { Box->PaintTo(DC, 0, 0); }),
                  "");
        const TPixels Shown = ScreenPixels(Box->Handle(), TPrintArea::Window);
        Box->Invalidate();
        Box->Update();
        EXPECT_EQ(PixelsDiffer(Shown, ScreenPixels(Box->Handle(), TPrintArea::Window)), "") << "painted whole";
        PostMessageA(Box->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Pump();
        Form->Free();
    }
}

// A drop-down combo box that moves, or whose list grows, shows its parent below it as the
// parent is: the system takes the list's height as part of the window's for a moment, and
// the part below the closed box keeps nothing the box drew there.
TEST(StdCtrls, AComboBoxMovedOrGivenALongerListLeavesItsParentBelowItAsItIs)
{
    struct TCase {
        const char* Name;
        std::function<void(TComboBox*)> Change;
    };
    const TCase Cases[] = {
        {"moved down and narrower", [](TComboBox* C) { C->SetBounds(150, 40, 90, 30); }},
        {"given a longer list", [](TComboBox* C) { C->SetDropDownCount(12); }},
    };
    for (const TComboBoxStyle Style : {csDropDown, csDropDownList})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(Style == csDropDown ? "drop-down, " : "drop-down list, ") + C.Name);
            TForm* Form = MakeForm(300, 200);
            auto* Parent = Place<TPanel>(Form, 10, 10, 280, 180);
            Parent->SetBevelOuter(bvNone);
            Parent->SetCaption("");
            auto* Combo = Place<TComboBox>(Parent, 130, 20, 110, 21);
            Combo->SetStyle(Style);
            Combo->SetDropDownCount(4);
            // The focus elsewhere: the caret is the system's, drawn over the screen alone.
            auto* Other = Place<TTestBox>(Form, 5, 190, 5, 5);
            Form->Show();
            BringToFront(Form->Handle());
            Other->SetFocus();
            Pump();
            C.Change(Combo);
            Pump();
            EXPECT_EQ(PixelsDiffer(ScreenPixels(Parent->Handle(), TPrintArea::Window),
                                   PrintedPixels(Parent->Handle(), TPrintRoute::Print)),
                      "");
            Form->Free();
        }
}
