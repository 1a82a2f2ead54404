#include "platform/stdctrls/ToolWin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Application.h"
#include "platform/ImageList.h"
#include "platform/stdctrls/Menus.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/PressCut.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {
TToolButton* AddButton(TToolBar* Bar, TToolButtonStyle Style, int ImageIndex)
{
    auto* Button = New<TToolButton>(Bar->Owner());
    Button->SetStyle(Style);
    Button->SetImageIndex(ImageIndex);
    Button->SetParent(Bar);
    return Button;
}

// Gives a button a drop-down menu of one item, and answers the item.
TMenuItem* GiveOneItemMenu(TToolButton* Button)
{
    auto* Menu = New<TPopupMenu>(Button->Owner());
    auto* Item = New<TMenuItem>(Button->Owner());
    Item->SetCaption("KEL8");
    Menu->Items()->Add(Item);
    Button->SetDropdownMenu(Menu);
    return Item;
}

TImageList* TwoImages(TComponent* Owner)
{
    auto* Images = New<TImageList>(Owner);
    auto Picture = std::unique_ptr<TBitmap, TObjectDeleter>(New<TBitmap>());
    Picture->SetSize(32, 16);
    Picture->Canvas()->Brush()->SetColor(clRed);
    Picture->Canvas()->FillRect({0, 0, 16, 16});
    Picture->Canvas()->Brush()->SetColor(clBlue);
    Picture->Canvas()->FillRect({16, 0, 32, 16});
    Images->Add(Picture.get(), nullptr);
    return Images;
}

// A click of the mouse in the middle of a tool button, on the bar's window.
void ClickButton(TToolButton* Button, int X = -1)
{
    const TPoint At{X < 0 ? Button->Left() + Button->Width() / 2 : Button->Left() + X, Button->Top() + Button->Height() / 2};
    HWND Bar = Button->ToolBar()->Handle();
    SendMessageA(Bar, WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(At));
    SendMessageA(Bar, WM_LBUTTONUP, 0, PointToLParam(At));
}

// A cool bar on the form with two bands, "Filter" and "Params", each holding a tool bar.
TCoolBar* PlaceCoolBarOfTwoBands(TForm* Form, int Width)
{
    auto* Cool = Place<TCoolBar>(Form, 0, 0, Width, 60);
    for (const char* Text : {"Filter", "Params"}) {
        auto* Tools = New<TToolBar>(Form);
        Tools->SetAlign(alNone);
        AddButton(Tools, tbsButton, -1);
        TCoolBand* Band = Cool->AddBand();
        Band->SetText(Text);
        Band->SetControl(Tools);
    }
    return Cool;
}

// A point on the grip of a cool bar's band, at the start of its header.
POINT GripOf(TCoolBar* Cool, int Band)
{
    RECT R{};
    SendMessageA(Cool->Handle(), RB_GETRECT, static_cast<WPARAM>(Band), reinterpret_cast<LPARAM>(&R));
    return {R.left + 3, (R.top + R.bottom) / 2};
}

struct TTracker {
    explicit TTracker(TPopupMenuTracker Tracker) { SetPopupMenuTracker(std::move(Tracker)); }
    ~TTracker() { SetPopupMenuTracker({}); }
};
}

TEST(ToolWin, ToolButtonsAreThePlatformBarsButtons)
{
    TForm* Form = MakeForm(300, 100);
    auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
    Bar->SetFlat(true);
    Bar->SetImages(TwoImages(Form));
    TToolButton* Open = AddButton(Bar, tbsButton, 0);
    TToolButton* Line = AddButton(Bar, tbsSeparator, -1);
    Line->SetWidth(8);
    TToolButton* Save = AddButton(Bar, tbsButton, 1);
    Form->Show();
    EXPECT_EQ(Bar->Align(), alTop);
    EXPECT_EQ(Bar->ButtonCount(), 3);
    EXPECT_EQ(Save->Index(), 2);
    ASSERT_EQ(SendMessageA(Bar->Handle(), TB_BUTTONCOUNT, 0, 0), 3);
    for (int I = 0; I < 3; ++I) {
        RECT R{};
        SendMessageA(Bar->Handle(), TB_GETITEMRECT, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&R));
        EXPECT_EQ(Bar->Buttons(I)->BoundsRect(), (TRect{R.left, R.top, R.right, R.bottom})) << I;
    }
    EXPECT_EQ(Open->Width(), 23);
    EXPECT_EQ(Line->Width(), 8);
    TBBUTTON Info{};
    SendMessageA(Bar->Handle(), TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&Info));
    EXPECT_EQ(reinterpret_cast<TToolButton*>(Info.dwData), Save);

    std::vector<std::string> Log;
    Open->OnClick = [&](TObject*) { Log.push_back("open"); };
    Save->OnClick = [&](TObject*) { Log.push_back("save"); };
    ClickButton(Save);
    ClickButton(Open);
    Save->SetEnabled(false);
    EXPECT_EQ(SendMessageA(Bar->Handle(), TB_ISBUTTONENABLED, 2, 0), 0);
    ClickButton(Save);
    EXPECT_EQ(Log, (std::vector<std::string>{"save", "open"}));

    // A button that leaves the bar takes its platform button along.
    Line->Free();
    EXPECT_EQ(SendMessageA(Bar->Handle(), TB_BUTTONCOUNT, 0, 0), 2);
    EXPECT_EQ(Save->Index(), 1);
    Form->Free();
}

// The platform bar's own press: one that another window's capture, a slide off the bar or
// a focus change ended clicks no button, and the next click clicks at once.
TEST(ToolWin, AToolButtonPressEndedWithoutItsReleaseClicksNothing)
{
    TForm* Form = MakeForm(300, 100);
    auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
    Bar->SetImages(TwoImages(Form));
    TToolButton* Open = AddButton(Bar, tbsButton, 0);
    int Clicks = 0;
    Open->OnClick = [&Clicks](TObject*) { ++Clicks; };
    Form->Show();
    const POINT Press{Open->Left() + Open->Width() / 2, Open->Top() + Open->Height() / 2};
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Clicks = 0;
        Second.PressAndEnd(How, Bar->Handle(), Press, {150, 60});
        EXPECT_EQ(Clicks, 0);
        EXPECT_EQ(SendMessageA(Bar->Handle(), TB_ISBUTTONPRESSED, 0, 0), 0);
        ClickAt(Bar->Handle(), Press);
        EXPECT_EQ(Clicks, 1);
    }
    Form->Free();
}

// A handler of the press on a tool button (the bar's OnMouseDown) may disable or hide the bar,
// or the button: the press ends there. The release clicks nothing, the mouse is let go, the
// button shows no press once enabled and shown again, the form's next click reaches another
// button, and the tool button clicks again.
TEST(ToolWin, AToolButtonItsPressDisablesOrHidesClicksNothing)
{
    for (const bool CutsTheBar : {true, false})
        for (const TPressCut Cut : AllPressCuts) {
            SCOPED_TRACE(testing::Message() << (CutsTheBar ? "the bar " : "the button ") << PressCutName(Cut));
            TForm* Form = MakeForm(300, 100);
            auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
            Bar->SetImages(TwoImages(Form));
            TToolButton* Open = AddButton(Bar, tbsButton, 0);
            auto* Other = Place<TButton>(Form, 200, 60, 60, 25);
            int Clicks = 0;
            int OtherClicks = 0;
            int Cuts = 0;
            Open->OnClick = [&Clicks](TObject*) { ++Clicks; };
            Other->OnClick = [&OtherClicks](TObject*) { ++OtherClicks; };
            TControl* Cutted = CutsTheBar ? static_cast<TControl*>(Bar) : Open;
            Bar->OnMouseDown = [&, Cut](TObject*, TMouseButton, TShiftState, int, int) {
                ++Cuts;
                CutPress(Cutted, Cut);
            };
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            const POINT Press{Open->Left() + Open->Width() / 2, Open->Top() + Open->Height() / 2};
            // A button cut leaves the bar, which holds the mouse, to end its press at the release.
            DragAt(Bar->Handle(), Press, {Press.x + 1, Press.y}, [&] {
                if (CutsTheBar) {
                    EXPECT_FALSE(HoldsTheMouse(Bar));
                }
            });
            Pump();
            EXPECT_EQ(Cuts, 1);
            EXPECT_EQ(Clicks, 0);
            EXPECT_EQ(GetCapture(), nullptr);
            Bar->OnMouseDown = nullptr;
            UndoCut(Cutted);
            EXPECT_EQ(SendMessageA(Bar->Handle(), TB_ISBUTTONPRESSED, 0, 0), 0);
            ClickAt(Other->Handle(), {5, 5});
            EXPECT_EQ(OtherClicks, 1);
            ClickAt(Bar->Handle(), {Press.x + 2, Press.y});
            EXPECT_EQ(Clicks, 1);
            Form->Free();
        }
    RestAway();
}

TEST(ToolWin, GroupedCheckButtonsStayDownOneAtATime)
{
    TForm* Form = MakeForm(300, 100);
    auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
    TToolButton* Tree = AddButton(Bar, tbsCheck, -1);
    TToolButton* List = AddButton(Bar, tbsCheck, -1);
    Tree->SetGrouped(true);
    List->SetGrouped(true);
    int Clicks = 0;
    List->OnClick = [&](TObject*) {
        ++Clicks;
        EXPECT_TRUE(List->Down());
    };
    Form->Show();
    ClickButton(Tree);
    EXPECT_TRUE(Tree->Down());
    ClickButton(List);
    EXPECT_TRUE(List->Down());
    EXPECT_FALSE(Tree->Down());
    EXPECT_EQ(Clicks, 1);
    Tree->SetDown(true);
    EXPECT_FALSE(List->Down());
    EXPECT_NE(SendMessageA(Bar->Handle(), TB_ISBUTTONCHECKED, 0, 0), 0);
    EXPECT_EQ(SendMessageA(Bar->Handle(), TB_ISBUTTONCHECKED, 1, 0), 0);
    Form->Free();
}

TEST(ToolWin, ADropDownButtonShowsItsMenu)
{
    TForm* Form = MakeForm(300, 100);
    auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
    TToolButton* Back = AddButton(Bar, tbsDropDown, -1);
    TMenuItem* Item = GiveOneItemMenu(Back);
    TPopupMenu* Menu = Back->DropdownMenu();
    int Chosen = 0;
    Item->OnClick = [&](TObject*) { ++Chosen; };
    int Closed = 0;
    Bar->WindowProc = [&, Old = Bar->WindowProc](TMessage& Message) {
        if (Message.Msg == CN_DROPDOWNCLOSED)
            ++Closed;
        Old(Message);
    };
    Form->Show();
    TPoint Asked;
    TTracker Tracker([&](TPopupMenu* Shown, TPoint Pos) {
        EXPECT_EQ(Shown, Menu);
        EXPECT_EQ(Menu->PopupComponent(), Back);
        Asked = Pos;
        return Item;
    });
    // The arrow part is the right end of the button.
    ClickButton(Back, Back->Width() - 3);
    EXPECT_EQ(Chosen, 1);
    EXPECT_EQ(Closed, 1);
    EXPECT_EQ(Asked, Bar->ClientToScreen({Back->Left(), Back->Top() + Back->Height()}));
    Form->Free();
}

// However the drop-down menu closed, even by Escape with the button still held, the
// pointer's leaving the bar puts out the hot button, and the bar looks as before the press.
TEST(ToolWin, ADropDownButtonIsNotHotOnceThePointerLeftAfterItsMenu)
{
    for (const TMenuClose Way : AllMenuCloses) {
        SCOPED_TRACE(MenuCloseName(Way));
        TForm* Form = MakeForm(300, 100);
        auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
        Bar->SetFlat(true);
        AddButton(Bar, tbsButton, -1);
        TToolButton* Back = AddButton(Bar, tbsDropDown, -1);
        GiveOneItemMenu(Back);
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        RestAway();
        const std::vector<uint32_t> Before = ShownImage(Bar);
        // The arrow part is the right end of the button.
        const POINT Arrow{Back->Left() + Back->Width() - 3, Back->Top() + Back->Height() / 2};
        POINT Elsewhere{150, 80};
        ClientToScreen(Form->Handle(), &Elsewhere);
        EXPECT_TRUE(PressOpeningAMenuClosedBy(Way, Bar->Handle(), Arrow, Elsewhere));
        RestAway();
        EXPECT_EQ(SendMessageA(Bar->Handle(), TB_GETHOTITEM, 0, 0), -1);
        EXPECT_EQ(DifferingPixels(ShownImage(Bar), Before), 0) << "of " << Before.size();
        Form->Free();
    }
}

// The item chosen from a drop-down button's menu, and a button's click, are the caller's
// code: either may free the bar or its form, which are then touched no more.
TEST(ToolWin, ABarFreedByItsButtonsClickOrMenuIsNotUsedAfterwards)
{
    enum TFreedBy : uint8_t { ItemFreesTheBar, ItemFreesTheForm, ClickFreesTheBar };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the chosen item frees the bar", ItemFreesTheBar},
                                                      {"the chosen item frees the form", ItemFreesTheForm},
                                                      {"a button's click frees the bar", ClickFreesTheBar}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        TForm* Form = MakeForm(300, 100);
        auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
        TToolButton* Button = AddButton(Bar, FreedBy == ClickFreesTheBar ? tbsButton : tbsDropDown, -1);
        auto* Menu = New<TPopupMenu>(Form);
        auto* Item = New<TMenuItem>(Menu);
        Menu->Items()->Add(Item);
        Button->SetDropdownMenu(Menu);
        Form->Show();
        TTracker Tracker([&](TPopupMenu*, TPoint) { return Item; });
        {
            TFreedMemoryWatch Watch;
            switch (FreedBy) {
            case ItemFreesTheBar: Item->OnClick = FreeingHandler(Bar); break;
            case ItemFreesTheForm: Item->OnClick = FreeingHandler(Form); break;
            case ClickFreesTheBar: Button->OnClick = FreeingHandler(Bar); break;
            }
            ClickButton(Button, FreedBy == ClickFreesTheBar ? -1 : Button->Width() - 3);
        }
        if (FreedBy == ItemFreesTheForm) {
            EXPECT_EQ(Form, nullptr);
            continue;
        }
        EXPECT_EQ(Bar, nullptr);
        Form->Free();
    }
}

// The drawing handlers are the caller's code too: one that frees the bar or its form while
// the platform bar paints leaves both, and the bar's canvas, untouched afterwards.
TEST(ToolWin, ABarFreedByItsDrawingHandlerIsNotUsedAfterwards)
{
    for (const bool ButtonsHandler : {false, true})
        for (const bool FreesTheForm : {false, true}) {
            SCOPED_TRACE(ButtonsHandler ? "the button's drawing handler" : "the bar's drawing handler");
            SCOPED_TRACE(FreesTheForm ? "frees the form" : "frees the bar");
            TForm* Form = MakeForm(300, 100);
            auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
            AddButton(Bar, tbsButton, -1);
            Form->Show();
            Pump();
            int Calls = 0;
            const auto Free = [&] {
                ++Calls;
                if (FreesTheForm)
                    FreeAndNil(Form);
                else
                    FreeAndNil(Bar);
            };
            if (ButtonsHandler)
                Bar->OnAdvancedCustomDrawButton = [&](auto&&...) { Free(); };
            else
                Bar->OnAdvancedCustomDraw = [&](auto&&...) { Free(); };
            {
                TFreedMemoryWatch Watch;
                RedrawWindow(Bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                Pump();
            }
            EXPECT_EQ(Calls, 1);
            if (FreesTheForm) {
                EXPECT_EQ(Form, nullptr);
                continue;
            }
            EXPECT_EQ(Bar, nullptr);
            Form->Free();
        }
}

TEST(ToolWin, ABarDraggedWholeStillClicksItsButtons)
{
    TForm* Form = MakeForm(300, 100);
    auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
    TToolButton* Button = AddButton(Bar, tbsButton, -1);
    Bar->SetDragMode(dmAutomatic);
    int Clicks = 0;
    Button->OnClick = [&](TObject*) { ++Clicks; };
    int Ends = 0;
    Bar->OnEndDrag = [&](TObject* Sender, TObject*, int, int) {
        EXPECT_EQ(Sender, Bar);
        ++Ends;
    };
    Form->Show();

    ClickButton(Button);
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(Bar->Dragging()) << "a press on a button is the button's";

    const TPoint Free{Bar->ClientWidth() - 10, Bar->ClientHeight() / 2};
    ASSERT_EQ(Bar->ControlAtPos(Free, true), nullptr);
    SendMessageA(Bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(Free));
    EXPECT_TRUE(Bar->Dragging()) << "the free area drags the bar";
    Bar->EndDrag(false);
    EXPECT_EQ(Ends, 1);
    EXPECT_EQ(Clicks, 1);
    Form->Free();
}

TEST(ToolWin, ACustomizableBarTakesTheOrderTheUserLeaves)
{
    TForm* Form = MakeForm(300, 100);
    auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
    TToolButton* First = AddButton(Bar, tbsButton, -1);
    TToolButton* Second = AddButton(Bar, tbsButton, -1);
    TToolButton* Third = AddButton(Bar, tbsButton, -1);
    Form->Show();
    auto Adjustable = [&] { return (GetWindowLongA(Bar->Handle(), GWL_STYLE) & CCS_ADJUSTABLE) != 0; };
    // The parent hands a bar's notice to the bar.
    auto Notice = [&](UINT Code) {
        NMTOOLBARA Info{};
        Info.hdr.hwndFrom = Bar->Handle();
        Info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Bar->Handle()));
        Info.hdr.code = Code;
        return SendMessageA(Form->Handle(), WM_NOTIFY, Info.hdr.idFrom, reinterpret_cast<LPARAM>(&Info));
    };
    EXPECT_FALSE(Adjustable());
    EXPECT_EQ(Notice(TBN_QUERYINSERT), FALSE);
    EXPECT_EQ(Notice(TBN_QUERYDELETE), FALSE);

    Bar->SetCustomizable(true);
    EXPECT_TRUE(Adjustable());
    EXPECT_EQ(Notice(TBN_QUERYINSERT), TRUE);
    EXPECT_EQ(Notice(TBN_QUERYDELETE), TRUE);
    EXPECT_EQ(SendMessageA(Bar->Handle(), TB_BUTTONCOUNT, 0, 0), 3);

    // The user moves the first button to the end; the bar reports the change. The
    // platform bar may still use its buttons when its notice returns: they stay as they
    // are until then, and the bar takes the order afterwards.
    SendMessageA(Bar->Handle(), TB_MOVEBUTTON, 0, 2);
    auto CommandAt = [&](int Index) {
        TBBUTTON Info{};
        SendMessageA(Bar->Handle(), TB_GETBUTTON, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&Info));
        return Info.idCommand;
    };
    const int MovedCommand = CommandAt(2);
    Notice(TBN_TOOLBARCHANGE);
    Notice(TBN_TOOLBARCHANGE);
    EXPECT_EQ(Bar->Buttons(0), First);
    EXPECT_EQ(CommandAt(2), MovedCommand);
    Application->ProcessMessages();
    EXPECT_EQ(Bar->Buttons(0), Second);
    EXPECT_EQ(Bar->Buttons(1), Third);
    EXPECT_EQ(Bar->Buttons(2), First);
    std::vector<std::string> Log;
    First->OnClick = [&](TObject*) { Log.push_back("first"); };
    Third->OnClick = [&](TObject*) { Log.push_back("third"); };
    ClickButton(First);
    ClickButton(Third);
    EXPECT_EQ(Log, (std::vector<std::string>{"first", "third"}));
    EXPECT_GT(First->Left(), Third->Left());

    // A button dragged off the bar is still its control and comes back at the end.
    SendMessageA(Bar->Handle(), TB_DELETEBUTTON, 0, 0);
    Notice(TBN_TOOLBARCHANGE);
    Application->ProcessMessages();
    EXPECT_EQ(SendMessageA(Bar->Handle(), TB_BUTTONCOUNT, 0, 0), 3);
    EXPECT_EQ(Bar->Buttons(2), Second);
    Form->Free();
}

TEST(ToolWin, CustomDrawEventsSeeTheBarAndItsButtons)
{
    TForm* Form = MakeForm(300, 100);
    auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
    TToolButton* Button = AddButton(Bar, tbsButton, -1);
    std::vector<TCustomDrawStage> Stages;
    std::vector<TToolButton*> Buttons;
    Bar->OnAdvancedCustomDraw = [&](TToolBar* Sender, const TRect&, TCustomDrawStage Stage, bool& DefaultDraw) {
        EXPECT_EQ(Sender, Bar);
        EXPECT_TRUE(DefaultDraw);
        Stages.push_back(Stage);
    };
    Bar->OnAdvancedCustomDrawButton = [&](TToolBar*, TToolButton* Drawn, TCustomDrawState, TCustomDrawStage Stage,
                                          TTBCustomDrawFlags& Flags, bool&) {
        EXPECT_EQ(Stage, cdPrePaint);
        Flags.Include(tbNoEdges);
        Buttons.push_back(Drawn);
    };
    Form->Show();
    Bar->Repaint();
    ASSERT_FALSE(Stages.empty());
    EXPECT_EQ(Stages.front(), cdPrePaint);
    ASSERT_FALSE(Buttons.empty());
    EXPECT_EQ(Buttons.front(), Button);
    Form->Free();
}

TEST(ToolWin, CoolBarBandsHoldTheirControls)
{
    TForm* Form = MakeForm(400, 200);
    auto* Cool = Place<TCoolBar>(Form, 0, 0, 400, 60);
    auto* Filter = New<TToolBar>(Form);
    Filter->SetAlign(alNone);
    AddButton(Filter, tbsButton, -1);
    auto* Params = New<TToolBar>(Form);
    Params->SetAlign(alNone);
    AddButton(Params, tbsButton, -1);
    TCoolBand* First = Cool->AddBand();
    First->SetControl(Filter);
    First->SetText("Filter");
    TCoolBand* Second = Cool->AddBand();
    Second->SetControl(Params);
    Second->SetBreak(false);
    Form->Show();
    EXPECT_EQ(Filter->Parent(), Cool);
    EXPECT_EQ(Cool->FindBand(Params), Second);
    EXPECT_EQ(SendMessageA(Cool->Handle(), RB_GETBANDCOUNT, 0, 0), 2);
    EXPECT_GT(First->Height(), 0);
    // The bar is as high as its rows.
    const int Bars = static_cast<int>(SendMessageA(Cool->Handle(), RB_GETBARHEIGHT, 0, 0));
    EXPECT_EQ(Cool->ClientHeight(), Bars);
    // Both controls share one row, side by side.
    EXPECT_EQ(Filter->Top(), Params->Top());
    EXPECT_LT(Filter->Left(), Params->Left());

    Params->Free();
    EXPECT_EQ(Second->Control(), nullptr);
    Cool->DeleteBand(1);
    EXPECT_EQ(Cool->BandCount(), 1);
    EXPECT_EQ(SendMessageA(Cool->Handle(), RB_GETBANDCOUNT, 0, 0), 1);
    Form->Free();
}

// A band's height is the thickness of its row: the same for every band of the row, and
// enough for the thickest control in it.
TEST(ToolWin, CoolBandsAreAsThickAsTheirRow)
{
    struct TCase {
        const char* Name;
        bool Vertical;
        bool ThirdBreaks;
    };
    const TCase Cases[] = {
        {"one row", false, false},
        {"two rows", false, true},
        {"vertical, one row", true, false},
        {"vertical, two rows", true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(400, 300);
        auto* Cool = Place<TCoolBar>(Form, 0, 0, 360, 30);
        if (C.Vertical) {
            Cool->SetAlign(alLeft);
            Cool->SetVertical(true);
        }
        const int Thickness[] = {22, 40, 22};
        for (int I = 0; I < 3; ++I) {
            auto* Bar = New<TToolBar>(Form);
            Bar->SetAlign(alNone);
            Bar->SetBounds(0, 0, 120, Thickness[I]);
            AddButton(Bar, tbsButton, -1);
            TCoolBand* Band = Cool->AddBand();
            Band->SetBreak(I == 2 && C.ThirdBreaks);
            Band->SetText(I == 1 ? "Display" : "");
            Band->SetControl(Bar);
        }
        Form->Show();
        const int Across = static_cast<int>(SendMessageA(Cool->Handle(), RB_GETBARHEIGHT, 0, 0));
        const int First = Cool->Bands(0)->Height();
        EXPECT_GE(First, 40);
        EXPECT_EQ(Cool->Bands(1)->Height(), First);
        const int Third = Cool->Bands(2)->Height();
        if (C.ThirdBreaks) {
            EXPECT_GE(Third, 22);
            EXPECT_LT(Third, First);
            EXPECT_LE(First + Third, Across);
        } else {
            EXPECT_EQ(Third, First);
            EXPECT_EQ(First, Across);
        }
        for (int I = 0; I < 3; ++I) {
            const TControl* Control = Cool->Bands(I)->Control();
            EXPECT_GE(Cool->Bands(I)->Height(), C.Vertical ? Control->Width() : Control->Height()) << I;
        }
        Cool->Bands(2)->SetVisible(false);
        EXPECT_EQ(Cool->Bands(2)->Height(), 0);
        Form->Free();
    }
}

// A band's control hides with its band and shows again with it, inside the band: whether the
// band was hidden before the bar had a window, while it is shown, or was hidden when the
// control joined it.
TEST(ToolWin, AHiddenCoolBandHidesItsControl)
{
    struct TCase {
        const char* Name;
        std::function<void(TCoolBand* Band)> BeforeShow;
        std::function<void(TCoolBand* Band)> WhileShown;
        bool Shown;
    };
    const auto Hide = [](TCoolBand* Band) { Band->SetVisible(false); };
    const auto ShowAgain = [](TCoolBand* Band) { Band->SetVisible(true); };
    const auto Nothing = [](TCoolBand*) {};
    const TCase Cases[] = {
        {"hidden before the window", Hide, Nothing, false},
        {"hidden while shown", Nothing, Hide, false},
        {"hidden before the window, shown again while shown", Hide, ShowAgain, true},
        {"hidden and shown again while shown", Nothing,
         [](TCoolBand* Band) {
             Band->SetVisible(false);
             Band->SetVisible(true);
         },
         true},
        {"given its control while hidden",
         [](TCoolBand* Band) {
             TWinControl* Control = Band->Control();
             Band->SetControl(nullptr);
             Band->SetVisible(false);
             Band->SetControl(Control);
         },
         Nothing, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(400, 200);
        auto* Cool = PlaceCoolBarOfTwoBands(Form, 400);
        Cool->Bands(1)->SetBreak(false);
        C.BeforeShow(Cool->Bands(0));
        Form->Show();
        C.WhileShown(Cool->Bands(0));
        Pump();
        for (int I = 0; I < 2; ++I) {
            TWinControl* Control = Cool->Bands(I)->Control();
            const bool Shown = I == 0 ? C.Shown : true;
            EXPECT_EQ(IsWindowVisible(Control->Handle()) != FALSE, Shown) << I;
            if (!Shown)
                continue;
            RECT Band{};
            SendMessageA(Cool->Handle(), RB_GETRECT, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&Band));
            const TRect Place = Control->BoundsRect();
            EXPECT_GE(Place.Left, Band.left) << I;
            EXPECT_LE(Place.Right, Band.right) << I;
            EXPECT_GE(Place.Top, Band.top) << I;
            EXPECT_LE(Place.Bottom, Band.bottom) << I;
        }
        Form->Free();
    }
}

// A tool bar and a cool bar print what the screen shows, the edges they draw around their
// client area included, the client at its place inside them and the child windows over it:
// through WM_PRINT, PrintWindow and PaintTo, laid out either way.
TEST(ToolWin, BarsWithEdgesPrintWhatTheScreenShows)
{
    struct TCase {
        const char* Name;
        std::function<TToolWindow*(TForm*)> Make;
    };
    const TCase Cases[] = {
        {"a tool bar with its top edge",
         [](TForm* Form) {
             auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 29);
             AddButton(Bar, tbsButton, 0);
             AddButton(Bar, tbsSeparator, -1);
             AddButton(Bar, tbsCheck, 1);
             Bar->SetImages(TwoImages(Form));
             return Bar;
         }},
        {"a tool bar with every edge",
         [](TForm* Form) {
             auto* Bar = Place<TToolBar>(Form, 0, 0, 300, 34);
             Bar->SetEdgeBorders({ebLeft, ebTop, ebRight, ebBottom});
             AddButton(Bar, tbsButton, 0);
             return Bar;
         }},
        {"a cool bar holding tool bars", [](TForm* Form) { return PlaceCoolBarOfTwoBands(Form, 300); }},
    };
    for (const TCase& C : Cases)
        for (const bool RightToLeft : {false, true}) {
            SCOPED_TRACE(C.Name);
            SCOPED_TRACE(RightToLeft ? "right to left" : "left to right");
            TForm* Form = MakeForm(320, 120);
            TToolWindow* Bar = C.Make(Form);
            Form->Show();
            BringToFront(Form->Handle());
            if (RightToLeft)
                LayOutWindowRightToLeft(Bar->Handle());
            for (const TPrintRoute Route : {TPrintRoute::Print, TPrintRoute::PrintWindow})
                EXPECT_EQ(PrintDiffersFromScreen(Bar->Handle(), Route), "") << "route " << static_cast<int>(Route);
            EXPECT_EQ(DrawingDiffersFromScreen(Bar->Handle(), TPrintArea::Window,
                                               [Bar](HDC DC) { Bar->PaintTo(DC, 0, 0); }),
                      "");
            Form->Free();
        }
}

// A change of the bands fires OnChange; the handler is the caller's code and may free the bar
// or its form, which are then touched no more, by the bar or by the platform bar. A band's
// change the caller makes is told when the call returns; one the bar meets inside a message
// (of the platform bar, the user's drag, a control taken from a band, the window made anew)
// is told when the program's loop comes to it, once.
TEST(ToolWin, ACoolBarFreedByItsChangeHandlerIsNotUsedAfterwards)
{
    struct TParts {
        TForm* Form;
        TCoolBar* Cool;
        TCoolBand* Second;
    };
    struct TChange {
        const char* Name;
        bool SecondBreaks;  // before the change
        bool ToldAtOnce;
        std::function<void(const TParts&)> Make;
    };
    const TChange Changes[] = {
        {"a band breaks to a row of its own", false, true, [](const TParts& P) { P.Second->SetBreak(true); }},
        {"a band joins the row before it", true, true, [](const TParts& P) { P.Second->SetBreak(false); }},
        {"the band of the second row is hidden", true, true, [](const TParts& P) { P.Second->SetVisible(false); }},
        {"the bar narrowed until its bands wrap", false, false,
         [](const TParts& P) {
             P.Cool->SetAlign(alNone);
             P.Cool->SetWidth(90);
         }},
        {"the user drags a band into the row before", true, false,
         [](const TParts& P) {
             // By its header, along the gripper and the text; the bar grows lower while it moves.
             BringToFront(P.Form->Handle());
             RECT R{};
             SendMessageA(P.Cool->Handle(), RB_GETRECT, 1, reinterpret_cast<LPARAM>(&R));
             DragAt(P.Cool->Handle(), {R.left + 4, (R.top + R.bottom) / 2}, {R.left + 150, 5}, [] {});
         }},
        {"the user's drag of a band whose mouse another window took, ended by the next move", false, true,
         [](const TParts& P) {
             TSecondWindow Other;
             const HWND Bar = P.Cool->Handle();
             const POINT Grip = GripOf(P.Cool, 1);
             ClickAt(Other.Handle(), {5, 5});
             BringToFront(P.Form->Handle());
             PressAt(Bar, Grip);
             MoveTo(Bar, {Grip.x + 20, Grip.y});
             Other.TakeCapture();
             ReleaseButton();
             Other.LetCaptureGo();
             MoveTo(Bar, {Grip.x + 40, Grip.y});
         }},
        {"the control of the second row's band is freed", true, false,
         [](const TParts& P) { P.Second->Control()->Free(); }},
        {"the control of the second row's band moves to the form", true, false,
         [](const TParts& P) { P.Second->Control()->SetParent(P.Form); }},
        {"the bar turns vertical", true, false, [](const TParts& P) { P.Cool->SetVertical(true); }},
        {"a band is added", false, true, [](const TParts& P) { EXPECT_THROW(P.Cool->AddBand(), EAbort); }},
    };
    for (const TChange& Change : Changes)
        for (const bool FreesTheForm : {false, true})
            for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
                SCOPED_TRACE(Change.Name);
                SCOPED_TRACE(FreesTheForm ? "the handler frees the form" : "the handler frees the bar");
                SCOPED_TRACE(Mode == fmPoison ? "freed memory spoiled" : "freed memory kept");
                TForm* Form = MakeForm(400, 200);
                auto* Cool = PlaceCoolBarOfTwoBands(Form, 400);
                TCoolBand* Second = Cool->Bands(1);
                Second->SetBreak(Change.SecondBreaks);
                Form->Show();
                Pump();
                int Changes = 0;
                Cool->OnChange = [&](TObject*) {
                    ++Changes;
                    if (FreesTheForm)
                        FreeAndNil(Form);
                    else
                        FreeAndNil(Cool);
                };
                {
                    TFreedMemoryWatch Watch(Mode);
                    Change.Make({Form, Cool, Second});
                    if (Change.ToldAtOnce) {
                        EXPECT_EQ(Changes, 1);
                    }
                    IdleUntil([&] { return Changes > 0; });
                    Pump();
                }
                EXPECT_EQ(Changes, 1);
                if (FreesTheForm) {
                    EXPECT_EQ(Form, nullptr);
                    continue;
                }
                EXPECT_EQ(Cool, nullptr);
                Form->Free();
            }
}

// A change the bar meets inside a message, however many heights the platform bar goes
// through on the way, is told once, after the message.
TEST(ToolWin, ACoolBarTellsAChangeMetInsideAMessageOnceAfterIt)
{
    struct TChange {
        const char* Name;
        bool SecondBreaks;
        std::function<void(TForm*, TCoolBar*)> Make;
    };
    const TChange Changes[] = {
        {"the control of the second row's band is freed", true,
         [](TForm*, TCoolBar* Cool) { Cool->Bands(1)->Control()->Free(); }},
        {"the control of the second row's band moves to the form", true,
         [](TForm* Form, TCoolBar* Cool) { Cool->Bands(1)->Control()->SetParent(Form); }},
        {"the bar narrowed until its bands wrap", false,
         [](TForm*, TCoolBar* Cool) {
             Cool->SetAlign(alNone);
             Cool->SetWidth(90);
         }},
        {"the bar turns vertical", true, [](TForm*, TCoolBar* Cool) { Cool->SetVertical(true); }},
    };
    for (const TChange& Change : Changes) {
        SCOPED_TRACE(Change.Name);
        TForm* Form = MakeForm(400, 200);
        auto* Cool = PlaceCoolBarOfTwoBands(Form, 400);
        Cool->Bands(1)->SetBreak(Change.SecondBreaks);
        Form->Show();
        Pump();
        int Changes = 0;
        Cool->OnChange = [&Changes](TObject*) { ++Changes; };
        Change.Make(Form, Cool);
        EXPECT_EQ(Changes, 0);
        IdleUntil([&] { return Changes > 0; });
        Pump();
        EXPECT_EQ(Changes, 1);
        Form->Free();
    }
}

// A press on a band's grip whose release never reaches the bar as it began (another window
// took the mouse, gave it back or let it go; the press slid off; the focus went elsewhere;
// cancel mode came): the band then stays where the press left it while the pointer moves over
// the bar with no button held, and the next drag moves it at once.
// A handler of the press on a band's grip (the bar's OnMouseDown) may disable or hide the cool
// bar: the band's drag ends there. The pointer moved on, held or not, moves no band, the mouse
// is let go, and the form's next click reaches another button.
TEST(ToolWin, ACoolBarItsGripPressDisablesOrHidesDragsNoBand)
{
    for (const TPressCut Cut : AllPressCuts) {
        SCOPED_TRACE(PressCutName(Cut));
        TForm* Form = MakeForm(400, 200);
        auto* Cool = PlaceCoolBarOfTwoBands(Form, 400);
        Cool->Bands(1)->SetBreak(false);
        auto* Other = Place<TButton>(Form, 8, 160, 60, 25);
        int OtherClicks = 0;
        int Cuts = 0;
        Other->OnClick = [&OtherClicks](TObject*) { ++OtherClicks; };
        CutAtPress(Cool, Cut, TCutBy::MouseDown, Cuts);
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Pump();
        TControl* Moved = Cool->Bands(1)->Control();
        const int Left = Moved->Left();
        const POINT Grip = GripOf(Cool, 1);
        DragAt(Cool->Handle(), Grip, {Grip.x + 40, Grip.y}, [&] { EXPECT_FALSE(HoldsTheMouse(Cool)); });
        Pump();
        EXPECT_EQ(Cuts, 1);
        EXPECT_EQ(Moved->Left(), Left);
        EXPECT_EQ(GetCapture(), nullptr);
        UndoCut(Cool);
        MoveTo(Cool->Handle(), {Grip.x + 60, Grip.y});
        Pump();
        EXPECT_EQ(Moved->Left(), Left) << "moved with no button held";
        ClickAt(Other->Handle(), {5, 5});
        EXPECT_EQ(OtherClicks, 1);
        Form->Free();
    }
    RestAway();
}

TEST(ToolWin, ACoolBandGripPressThatEndsElsewhereLeavesTheBandWhereItWas)
{
    struct TEnd {
        std::string Name;
        std::function<void(TSecondWindow& Other, TCoolBar* Cool, POINT Grip)> End;
    };
    std::vector<TEnd> Ends;
    for (const TPressEnd How : AllPressEnds)
        Ends.push_back({PressEndName(How), [How](TSecondWindow& Other, TCoolBar* Cool, POINT Grip) {
                            Other.PressAndEnd(How, Cool->Handle(), Grip, {Grip.x + 40, Grip.y});
                        }});
    Ends.push_back({"cancel mode, the button let go after a move", [](TSecondWindow&, TCoolBar* Cool, POINT Grip) {
                        PressAt(Cool->Handle(), Grip);
                        Pump();
                        SendMessageA(Cool->Handle(), WM_CANCELMODE, 0, 0);
                        const int Left = Cool->Bands(1)->Control()->Left();
                        MoveTo(Cool->Handle(), {Grip.x + 30, Grip.y});
                        Pump();
                        EXPECT_EQ(Cool->Bands(1)->Control()->Left(), Left) << "dragged after cancel mode";
                        ReleaseButton();
                    }});
    for (const TEnd& E : Ends) {
        SCOPED_TRACE(E.Name);
        TForm* Form = MakeForm(400, 200);
        auto* Cool = PlaceCoolBarOfTwoBands(Form, 400);
        Cool->Bands(1)->SetBreak(false);
        Form->Show();
        TSecondWindow Other;
        // Not the second half of a double click on the grip.
        ClickAt(Other.Handle(), {5, 5});
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Pump();
        TControl* Moved = Cool->Bands(1)->Control();
        const POINT Grip = GripOf(Cool, 1);
        E.End(Other, Cool, Grip);
        Pump();
        const int Left = Moved->Left();
        for (const int Dx : {60, 20}) {
            MoveTo(Cool->Handle(), {Grip.x + Dx, Grip.y});
            Pump();
        }
        EXPECT_EQ(Moved->Left(), Left) << "moved with no button held";
        const POINT From = GripOf(Cool, 1);
        ClickAt(Other.Handle(), {5, 5});
        Pump();
        DragAt(Cool->Handle(), From, {From.x + 20, From.y}, [] { Pump(); });
        Pump();
        EXPECT_GT(Moved->Left(), Left) << "the next drag";
        Form->Free();
    }
}
