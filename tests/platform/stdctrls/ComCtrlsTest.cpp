#include "platform/stdctrls/ComCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ControlsFixture.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PressCut.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/ShownLook.h"
#include "tests/support/WindowRecreation.h"

namespace {
std::string TabText(TCustomTabControl* Control, int Index)
{
    char Text[64] = {};
    TCITEMA Item{};
    Item.mask = TCIF_TEXT;
    Item.pszText = Text;
    Item.cchTextMax = sizeof(Text);
    SendMessageA(Control->Handle(), TCM_GETITEMA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&Item));
    return Text;
}

// The user clicks a tab: the platform asks whether the page may change, then tells it did.
bool ClickTab(TCustomTabControl* Control, int Index)
{
    NMHDR Header{Control->Handle(), static_cast<UINT_PTR>(GetDlgCtrlID(Control->Handle())), static_cast<UINT>(TCN_SELCHANGING)};
    HWND Parent = GetParent(Control->Handle());
    if (SendMessageA(Parent, WM_NOTIFY, Header.idFrom, reinterpret_cast<LPARAM>(&Header)) != 0)
        return false;
    SendMessageA(Control->Handle(), TCM_SETCURSEL, static_cast<WPARAM>(Index), 0);
    Header.code = static_cast<UINT>(TCN_SELCHANGE);
    SendMessageA(Parent, WM_NOTIFY, Header.idFrom, reinterpret_cast<LPARAM>(&Header));
    return true;
}

TTabSheet* AddSheet(TPageControl* Pages, const std::string& Caption)
{
    auto* Sheet = New<TTabSheet>(Pages->Owner());
    Sheet->SetCaption(Caption);
    Sheet->SetPageControl(Pages);
    return Sheet;
}

// A page control with a page for each caption, or a tab control with a tab for each, placed
// on Form.
TCustomTabControl* PlaceRowOfTabs(TForm* Form, bool Pages, const TRect& Bounds,
                                  std::initializer_list<const char*> Captions)
{
    if (Pages) {
        auto* Control = Place<TPageControl>(Form, Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
        for (const char* Caption : Captions)
            AddSheet(Control, Caption);
        return Control;
    }
    auto* Control = Place<TTabControl>(Form, Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    for (const char* Caption : Captions)
        Control->Tabs()->Add(Caption);
    return Control;
}

// A click on one of the arrows of an up-down, as the mouse makes it.
void ClickArrow(TCustomUpDown* UpDown, bool Up)
{
    const TPoint At{UpDown->Width() / 2, Up ? 2 : UpDown->Height() - 3};
    SendMessageA(UpDown->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(At));
    SendMessageA(UpDown->Handle(), WM_LBUTTONUP, 0, PointToLParam(At));
}
}

TEST(ComCtrls, PageControlShowsThePageOfTheChosenTab)
{
    TForm* Form = MakeForm(300, 200);
    auto* Pages = Place<TPageControl>(Form, 0, 0, 280, 180);
    TTabSheet* Output = AddSheet(Pages, "Output");
    TTabSheet* Input = AddSheet(Pages, "Input");
    auto* Edit = Place<TEdit>(Input, 8, 8, 100, 21);
    std::vector<std::string> Log;
    Pages->OnChange = [&](TObject*) { Log.push_back("change " + Pages->ActivePage()->Caption()); };
    Pages->OnChanging = [&](TObject*, bool& AllowChange) {
        Log.push_back("changing");
        AllowChange = Pages->ActivePage() != Input;
    };
    Input->OnShow = [&](TObject*) { Log.push_back("show input"); };
    Form->Show();

    // The first page added is the active one.
    EXPECT_EQ(Pages->ActivePage(), Output);
    EXPECT_TRUE(Output->Showing());
    EXPECT_FALSE(Input->Showing());
    EXPECT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(TabText(Pages, 1), "Input");
    // The page fills the area inside the tabs.
    EXPECT_EQ(Output->BoundsRect(), Pages->DisplayRect());

    EXPECT_TRUE(ClickTab(Pages, 1));
    EXPECT_EQ(Pages->ActivePage(), Input);
    EXPECT_TRUE(Input->Showing());
    EXPECT_FALSE(Output->Showing());
    EXPECT_TRUE(Edit->Showing());
    EXPECT_EQ(Log, (std::vector<std::string>{"changing", "show input", "change Input"}));

    // OnChanging refuses leaving the input page; a change in code is no change event.
    Log.clear();
    EXPECT_FALSE(ClickTab(Pages, 0));
    EXPECT_EQ(Pages->ActivePage(), Input);
    Pages->SetActivePageIndex(0);
    EXPECT_EQ(Pages->ActivePage(), Output);
    EXPECT_EQ(Pages->TabIndex(), 0);
    EXPECT_EQ(Log, std::vector<std::string>{"changing"});
    Form->Free();
}

TEST(ComCtrls, PagesRenameHideAndLeave)
{
    TForm* Form = MakeForm(300, 200);
    auto* Pages = Place<TPageControl>(Form, 0, 0, 280, 180);
    TTabSheet* First = AddSheet(Pages, "Output");
    TTabSheet* Second = AddSheet(Pages, "Input");
    TTabSheet* Third = AddSheet(Pages, "Patch");
    Form->Show();
    Second->SetCaption("Inputs");
    EXPECT_EQ(TabText(Pages, 1), "Inputs");

    // A hidden tab takes its page out of the tab row, not out of the pages.
    Second->SetTabVisible(false);
    EXPECT_EQ(SendMessageA(Pages->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(Second->TabIndex(), -1);
    EXPECT_EQ(Third->TabIndex(), 1);
    EXPECT_EQ(Third->PageIndex(), 2);
    EXPECT_TRUE(ClickTab(Pages, 1));
    EXPECT_EQ(Pages->ActivePage(), Third);
    EXPECT_EQ(Pages->FindNextPage(Third, true, true), First);
    EXPECT_EQ(Pages->FindNextPage(First, true, false), Second);

    // Freeing the active page makes the next one active.
    Third->Free();
    EXPECT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(Pages->ActivePage(), First);
    Pages->SelectNextPage(true, false);
    EXPECT_EQ(Pages->ActivePage(), Second);
    Form->Free();
}

// Without an associate the control's own window holds the position: a click steps it and
// tells so, up to the range's end.
TEST(ComCtrls, AnUpDownWithoutAssociateStepsAndTellsItsClicks)
{
    TForm* Form = MakeForm(200, 80);
    auto* UpDown = Place<TUpDown>(Form, 8, 8, 17, 30);
    UpDown->SetMax(16);
    UpDown->SetPosition(15);
    std::vector<std::string> Log;
    UpDown->OnClick = [&](TObject*, TUDBtnType Button) { Log.push_back(Button == btNext ? "next" : "prev"); };
    Form->Show();
    ClickArrow(UpDown, true);
    EXPECT_EQ(UpDown->Position(), 16);
    ClickArrow(UpDown, true);
    EXPECT_EQ(UpDown->Position(), 16);
    ClickArrow(UpDown, false);
    EXPECT_EQ(UpDown->Position(), 15);
    EXPECT_EQ(Log, (std::vector<std::string>{"next", "prev"}));
    Form->Free();
}

// An up-down without an associate keeps the size it was given; turned across, it swaps its
// width and height, and its window keeps the size so set whether it was turned while shown,
// before it had a window, or turned and turned back.
TEST(ComCtrls, AnUpDownTurnedKeepsItsSwappedSize)
{
    struct TCase {
        const char* Name;
        std::vector<TUDOrientation> BeforeShow;
        std::vector<TUDOrientation> WhileShown;
        TRect Expected;
    };
    const TCase Cases[] = {
        {"left upright", {}, {}, {8, 8, 28, 48}},
        {"turned across while shown", {}, {udHorizontal}, {8, 8, 48, 28}},
        {"made across", {udHorizontal}, {}, {8, 8, 48, 28}},
        {"turned across and back while shown", {}, {udHorizontal, udVertical}, {8, 8, 28, 48}},
        {"made across, turned back while shown", {udHorizontal}, {udVertical}, {8, 8, 28, 48}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(200, 80);
        auto* UpDown = Place<TUpDown>(Form, 8, 8, 20, 40);
        for (const TUDOrientation Turn : C.BeforeShow)
            UpDown->SetOrientation(Turn);
        Form->Show();
        for (const TUDOrientation Turn : C.WhileShown)
            UpDown->SetOrientation(Turn);
        Pump();
        EXPECT_EQ(UpDown->BoundsRect(), C.Expected);
        RECT Window{};
        GetWindowRect(UpDown->Handle(), &Window);
        EXPECT_EQ(Window.right - Window.left, C.Expected.Width());
        EXPECT_EQ(Window.bottom - Window.top, C.Expected.Height());
        Form->Free();
    }
}

// A handler run at a held arrow's press (OnChanging before the first step, OnClick after it,
// OnMouseDown) or at a repeat may disable or hide the up-down: the press ends there. No step repeats while
// the button is held, the mouse is let go, and the form's next click reaches another button.
TEST(ComCtrls, AnUpDownItsPressDisablesOrHidesStepsNoMore)
{
    enum TBy { ByChanging, ByClick, ByMouseDown };
    const struct {
        const char* Name;
        TBy By;
        // The step at which it runs: the press's first, or a repeat.
        int At;
    } Handlers[] = {{"by OnChanging", ByChanging, 1},
                    {"by OnClick", ByClick, 1},
                    {"by OnMouseDown", ByMouseDown, 1},
                    {"by OnChanging at a repeat", ByChanging, 2},
                    {"by OnClick at a repeat", ByClick, 2}};
    for (const auto& Handler : Handlers)
        for (const TPressCut Cut : AllPressCuts) {
            SCOPED_TRACE(testing::Message() << PressCutName(Cut) << " " << Handler.Name);
            TForm* Form = MakeForm(200, 80);
            auto* Other = Place<TButton>(Form, 60, 8, 40, 25);
            auto* UpDown = Place<TUpDown>(Form, 8, 8, 17, 30);
            UpDown->SetPosition(5);
            int Steps = 0;
            int OtherClicks = 0;
            Other->OnClick = [&OtherClicks](TObject*) { ++OtherClicks; };
            UpDown->OnChanging = [&](TObject*, bool&) {
                if (++Steps == Handler.At && Handler.By == ByChanging)
                    CutPress(UpDown, Cut);
            };
            if (Handler.By == ByClick)
                UpDown->OnClick = [&](TObject*, TUDBtnType) {
                    if (Steps == Handler.At)
                        CutPress(UpDown, Cut);
                };
            int Cuts = 0;
            if (Handler.By == ByMouseDown)
                CutAtPress(UpDown, Cut, TCutBy::MouseDown, Cuts);
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            const POINT Arrow{8, 4};
            HoldOn(UpDown, Arrow);
            Pump();
            EXPECT_EQ(Steps, Handler.At);
            EXPECT_EQ(Cuts, Handler.By == ByMouseDown ? 1 : 0);
            EXPECT_EQ(UpDown->Position(), 5 + Handler.At);
            EXPECT_EQ(GetCapture(), nullptr);
            UpDown->OnChanging = nullptr;
            UpDown->OnClick = nullptr;
            UndoCut(UpDown);
            ClickAt(Other->Handle(), {5, 5});
            EXPECT_EQ(OtherClicks, 1);
            EXPECT_EQ(UpDown->Position(), 5 + Handler.At);
            ClickAt(UpDown->Handle(), Arrow);
            EXPECT_EQ(UpDown->Position(), 6 + Handler.At);
            Form->Free();
        }
    RestAway();
}

// Either handler of a step may free the control, which is then touched no more.
TEST(ComCtrls, AnUpDownFreedByItsStepsHandlerIsNotUsedAfterwards)
{
    for (const bool Ex : {false, true}) {
        SCOPED_TRACE(Ex ? "OnChangingEx" : "OnChanging");
        TForm* Form = MakeForm(200, 80);
        auto* UpDown = Place<TUpDown>(Form, 8, 8, 17, 30);
        UpDown->SetPosition(5);
        Form->Show();
        {
            TFreedMemoryWatch Watch;
            if (Ex)
                UpDown->OnChangingEx = FreeingHandler(UpDown);
            else
                UpDown->OnChanging = FreeingHandler(UpDown);
            ClickArrow(UpDown, true);
            Pump();
        }
        EXPECT_EQ(UpDown, nullptr);
        Form->Free();
    }
}

// OnDrawTab is the caller's code: one that frees the tabs, or their form, while the platform
// paints a tab leaves both, and the control's canvas, untouched afterwards.
TEST(ComCtrls, OwnerDrawnTabsFreedByTheirDrawingHandlerAreNotUsedAfterwards)
{
    for (const bool FreesTheForm : {false, true}) {
        SCOPED_TRACE(FreesTheForm ? "frees the form" : "frees the tabs");
        TForm* Form = MakeForm(300, 200);
        auto* Tabs = Place<TTabControl>(Form, 0, 0, 280, 180);
        Tabs->Tabs()->Add("One");
        Tabs->SetOwnerDraw(true);
        Tabs->OnDrawTab = [&](auto&&...) {
            if (FreesTheForm)
                FreeAndNil(Form);
            else
                FreeAndNil(Tabs);
        };
        {
            TFreedMemoryWatch Watch;
            Form->Show();
            Pump();
        }
        if (FreesTheForm) {
            EXPECT_EQ(Form, nullptr);
            continue;
        }
        EXPECT_EQ(Tabs, nullptr);
        Form->Free();
    }
}

// OnResize is the caller's code: one that frees the tab control or the page control, or
// their form, leaves them untouched afterwards, with the freed memory spoiled or kept as it
// was. It runs as the control's size changes, and as a new font of the control reaches the
// controls on it, which fit themselves to it.
TEST(ComCtrls, ATabControlFreedByItsResizeHandlerIsNotUsedAfterwards)
{
    for (const bool AtANewFont : {false, true})
        for (const bool Paged : {false, true})
            for (const bool FreesTheForm : {false, true})
                for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
                    SCOPED_TRACE(testing::Message()
                                 << (AtANewFont ? "a child's resize at a new font, " : "its resize, ")
                                 << (Paged ? "pages" : "tabs")
                                 << (FreesTheForm ? ", the form freed" : ", the control freed")
                                 << (Mode == fmPoison ? ", spoiled" : ", kept"));
                    TForm* Form = MakeForm(300, 200);
                    TCustomTabControl* Tabs = nullptr;
                    TWinControl* Holder = nullptr;
                    if (Paged) {
                        auto* Pages = Place<TPageControl>(Form, 0, 0, 280, 180);
                        Holder = AddSheet(Pages, "One");
                        Tabs = Pages;
                    } else {
                        auto* Plain = Place<TTabControl>(Form, 0, 0, 280, 180);
                        Plain->Tabs()->Add("One");
                        Holder = Plain;
                        Tabs = Plain;
                    }
                    TControl* Resized = Tabs;
                    if (AtANewFont) {
                        auto* Edit = Place<TEdit>(Holder, 8, 40, 100, 21);
                        Edit->SetAutoSize(true);
                        Resized = Edit;
                    }
                    Form->Show();
                    Pump();
                    {
                        TFreedMemoryWatch Watch(Mode);
                        if (FreesTheForm)
                            Resized->OnResize = FreeingHandler(Tabs, Form);
                        else
                            Resized->OnResize = FreeingHandler(Tabs);
                        if (AtANewFont)
                            Tabs->Font()->SetSize(Tabs->Font()->Size() * 2);
                        else
                            Tabs->SetWidth(200);
                        Pump();
                    }
                    EXPECT_EQ(Tabs, nullptr);
                    EXPECT_EQ(Form == nullptr, FreesTheForm);
                    if (Form)
                        Form->Free();
                }
}

// While a page goes (freed, or taken out of its control), the page after it shows, and its
// OnShow is the caller's code: one that frees the page control, or its form, leaves both
// untouched afterwards, and the page that went is freed once.
TEST(ComCtrls, APageControlFreedByTheNextPagesShowWhileAPageGoesIsNotUsedAfterwards)
{
    for (const bool TakenOut : {false, true})
        for (const bool FreesTheForm : {false, true})
            for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
                SCOPED_TRACE(testing::Message() << (TakenOut ? "taken out" : "freed")
                                                << (FreesTheForm ? ", the form freed" : ", the control freed")
                                                << (Mode == fmPoison ? ", spoiled" : ", kept"));
                TForm* Form = MakeForm(300, 200);
                auto* Pages = Place<TPageControl>(Form, 0, 0, 280, 180);
                TTabSheet* Going = AddSheet(Pages, "One");
                Place<TButton>(Going, 8, 8, 75, 25);
                TTabSheet* Next = AddSheet(Pages, "Two");
                AddSheet(Pages, "Three");
                Form->Show();
                Pump();
                ASSERT_EQ(Pages->ActivePage(), Going);
                {
                    TFreedMemoryWatch Watch(Mode);
                    if (FreesTheForm)
                        Next->OnShow = FreeingHandler(Pages, Form);
                    else
                        Next->OnShow = FreeingHandler(Pages);
                    // Taken out, the page is still the control's child: it goes with it.
                    if (TakenOut)
                        Going->SetPageControl(nullptr);
                    else
                        Going->Free();
                    Pump();
                }
                EXPECT_EQ(Pages, nullptr);
                EXPECT_EQ(Form == nullptr, FreesTheForm);
                if (Form)
                    Form->Free();
            }
}

// A page's OnShow and OnHide tell of a page change made, and the control's OnChanging asks
// for it: any may free the form, at a click on a tab or at the program's step to the next
// page, and the page control is touched no more.
TEST(ComCtrls, APageChangeWhosePageHandlerFreesTheFormTouchesNothingAfterwards)
{
    enum THandler { OldPagesHide, NewPagesShow, ControlsChanging };
    const struct {
        const char* Name;
        bool ByClick;
        THandler Handler;
    } Cases[] = {
        {"a click, the old page's OnHide", true, OldPagesHide},
        {"a click, the new page's OnShow", true, NewPagesShow},
        {"the program's next page, the old page's OnHide", false, OldPagesHide},
        {"the program's next page, the new page's OnShow", false, NewPagesShow},
        {"the program's next page, the control's OnChanging", false, ControlsChanging},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TForm* Form = MakeForm(300, 200);
        auto* Pages = Place<TPageControl>(Form, 0, 0, 280, 180);
        TTabSheet* First = AddSheet(Pages, "One");
        TTabSheet* Second = AddSheet(Pages, "Two");
        Form->Show();
        BringToFront(Form->Handle());
        {
            TFreedMemoryWatch Watch;
            switch (C.Handler) {
            case OldPagesHide: First->OnHide = FreeingHandler(Form); break;
            case NewPagesShow: Second->OnShow = FreeingHandler(Form); break;
            case ControlsChanging: Pages->OnChanging = [&Form](TObject*, bool&) { FreeAndNil(Form); }; break;
            }
            if (C.ByClick) {
                const TRect Tab = Pages->TabRect(1);
                ClickAt(Pages->Handle(), {Tab.Left + Tab.Width() / 2, Tab.Top + Tab.Height() / 2});
            } else {
                Pages->SelectNextPage(true);
            }
            PumpUntil([&] { return Form == nullptr; }, 5000);
        }
        EXPECT_EQ(Form, nullptr);
        if (Form)
            Form->Free();
    }
}

TEST(ComCtrls, UpDownStepsItsAssociateWithinItsRange)
{
    TForm* Form = MakeForm(200, 80);
    auto* Edit = Place<TEdit>(Form, 8, 8, 60, 21);
    Edit->SetReadOnly(true);
    auto* UpDown = Place<TUpDown>(Form, 68, 8, 17, 21);
    UpDown->SetMin(1);
    UpDown->SetMax(16);
    UpDown->SetAssociate(Edit);
    UpDown->SetPosition(15);
    std::vector<std::string> Log;
    UpDown->OnChangingEx = [&](TObject*, bool& AllowChange, int NewValue, TUpDownDirection Direction) {
        Log.push_back(std::to_string(NewValue) + (Direction == updUp ? " up" : Direction == updDown ? " down" : " none"));
        AllowChange = NewValue != 3;
    };
    UpDown->OnClick = [&](TObject*, TUDBtnType Button) { Log.push_back(Button == btNext ? "next" : "prev"); };
    Form->Show();
    EXPECT_EQ(Edit->Text(), "15");

    ClickArrow(UpDown, true);
    EXPECT_EQ(UpDown->Position(), 16);
    EXPECT_EQ(Edit->Text(), "16");
    ClickArrow(UpDown, false);
    EXPECT_EQ(UpDown->Position(), 15);
    EXPECT_EQ(Log, (std::vector<std::string>{"16 up", "next", "15 down", "prev"}));

    // A refused step keeps the position; set in code it stays within the range.
    UpDown->SetPosition(4);
    Log.clear();
    ClickArrow(UpDown, false);
    EXPECT_EQ(UpDown->Position(), 4);
    EXPECT_EQ(Log, std::vector<std::string>{"3 down"});
    UpDown->SetPosition(40);
    EXPECT_EQ(UpDown->Position(), 16);
    EXPECT_EQ(Edit->Text(), "16");

    // One edit has one up-down.
    auto* Second = Place<TUpDown>(Form, 100, 8, 17, 21);
    Second->SetName("Second");
    Edit->SetName("Edit1");
    UpDown->SetName("Universe1");
    try {
        Second->SetAssociate(Edit);
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Edit1 is already associated with Universe1");
    }
    Form->Free();
}

// An up-down beside its associate stands, after the associate changed while shown, where it
// stands beside an associate made so: the platform places it only when it is bound.
TEST(ComCtrls, AnUpDownStandsBesideItsAssociateChangedWhileShownAsBesideOneMadeSo)
{
    struct TCase {
        const char* Name;
        TUDAlignButton Side;
        std::function<void(TEdit*)> Change;
    };
    const auto Taller = [](TEdit* E) {
        E->SetAutoSize(false);
        E->SetHeight(40);
    };
    const TCase Cases[] = {
        {"a larger font", udRight, [](TEdit* E) { E->Font()->SetSize(14); }},
        {"taller", udRight, Taller},
        {"taller, the buttons at its left", udLeft, Taller},
        {"moved", udRight, [](TEdit* E) { E->SetTop(30); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRect Shown[2][2];
        for (int Made = 0; Made < 2; ++Made) {
            TForm* Form = MakeForm(200, 80);
            auto* Edit = Place<TEdit>(Form, 30, 8, 60, 21);
            auto* UpDown = Place<TUpDown>(Form, 0, 0, 17, 21);
            UpDown->SetAlignButton(C.Side);
            UpDown->SetAssociate(Edit);
            if (Made)
                C.Change(Edit);
            Form->Show();
            if (!Made)
                C.Change(Edit);
            Pump();
            Shown[Made][0] = Edit->BoundsRect();
            Shown[Made][1] = UpDown->BoundsRect();
            Form->Free();
        }
        EXPECT_EQ(Shown[0][0], Shown[1][0]);
        EXPECT_EQ(Shown[0][1], Shown[1][1]);
    }
}

// The chosen tab belongs to its tab: tabs inserted, deleted or cleared while the control has
// no window leave the choice where the same change made with the window leaves it.
TEST(ComCtrls, TheChosenTabFollowsTabsChangedWithoutAWindow)
{
    struct TCase {
        const char* Name;
        std::function<void(TTabControl*)> Change;
    };
    const TCase Cases[] = {
        {"inserted before", [](TTabControl* T) { T->Tabs()->Insert(0, "new"); }},
        {"inserted after", [](TTabControl* T) { T->Tabs()->Insert(2, "new"); }},
        {"deleted before", [](TTabControl* T) { T->Tabs()->Delete(0); }},
        {"chosen deleted", [](TTabControl* T) { T->Tabs()->Delete(1); }},
        {"cleared and filled", [](TTabControl* T) { T->Tabs()->SetCommaText("x,y,z"); }},
    };
    TForm* Form = MakeForm(300, 200);
    Form->Show();
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Make = [&]() -> TWinControl* {
            auto* Tabs = Place<TTabControl>(Form, 8, 8, 250, 100);
            Tabs->Tabs()->SetCommaText("a,b,c");
            Tabs->SetTabIndex(1);
            return Tabs;
        };
        const auto Read = [](TWinControl* Control) {
            auto* Tabs = static_cast<TTabControl*>(Control);
            return Tabs->Tabs()->CommaText() + " chosen " + std::to_string(Tabs->TabIndex());
        };
        const TWindowlessChange Run = ChangeWithAndWithoutWindow(
            Make, [&](TWinControl* C) { Case.Change(static_cast<TTabControl*>(C)); }, Read);
        EXPECT_EQ(Run.WithoutWindow, Run.WithWindow);
    }
    Form->Free();
}

// A row of tabs scrolled sideways keeps its place through a new window, made with the focus in
// it or not, or after a time without one: the same tab stands first, the chosen one stays.
TEST(ComCtrls, AScrolledRowOfTabsKeepsItsPlaceThroughANewWindow)
{
    struct TCase {
        const char* Name;
        std::function<void(TTabControl*, TFocusEventLog&)> Renew;
    };
    const TCase Cases[] = {
        {"made again", [](TTabControl* T, TFocusEventLog& Log) { RecreateWindow(T, false, Log); }},
        {"made again while focused", [](TTabControl* T, TFocusEventLog& Log) { RecreateWindow(T, true, Log); }},
        {"hidden and shown",
         [](TTabControl* T, TFocusEventLog&) {
             DropWindow(T);
             ShowAgain(T);
         }},
    };
    TForm* Form = MakeForm(300, 200);
    Form->Show();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* Tabs = Place<TTabControl>(Form, 8, 8, 150, 100);
        Tabs->Tabs()->SetCommaText("alpha,beta,gamma,delta,epsilon,zeta,eta,theta");
        Tabs->SetTabIndex(1);
        const HWND Arrows = FindWindowExA(Tabs->Handle(), nullptr, "msctls_updown32", nullptr);
        ASSERT_NE(Arrows, nullptr);
        for (int I = 0; I < 3; ++I)
            SendMessageA(Tabs->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), reinterpret_cast<LPARAM>(Arrows));
        ASSERT_EQ(Tabs->IndexOfTabAt(5, 5), 3);
        TFocusEventLog Log(Tabs);
        C.Renew(Tabs, Log);
        EXPECT_EQ(Tabs->IndexOfTabAt(5, 5), 3);
        EXPECT_EQ(Tabs->TabIndex(), 1);
    }
    Form->Free();
}

// A row of more tabs than fit shows the system's scroll arrows at its end; every print shows
// them where the screen does, on a tab control and a page control, plain and themed.
TEST(ComCtrls, EveryPrintOfARowOfTabsShowsItsScrollArrows)
{
    struct TCase {
        const char* Name;
        bool Pages;
        bool VersionSix;
    };
    const TCase Cases[] = {
        {"tab control", false, false},
        {"page control", true, false},
        {"themed tab control", false, true},
        {"themed page control", true, true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::optional<TVersionSixControls> Themed;
        if (Case.VersionSix)
            Themed.emplace();
        TForm* Form = MakeForm(320, 220);
        TCustomTabControl* Row = PlaceRowOfTabs(Form, Case.Pages, {10, 10, 310, 210},
                                                {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"});
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Pump();
        const HWND Arrows = FindWindowExA(Row->Handle(), nullptr, "msctls_updown32", nullptr);
        ASSERT_NE(Arrows, nullptr);
        ASSERT_TRUE(IsWindowVisible(Arrows));
        EXPECT_EQ(PrintsDifferFromScreen(Row->Handle()), "");
        EXPECT_EQ(DrawingDiffersFromScreen(Row->Handle(), TPrintArea::Window, [&](HDC DC) { Row->PaintTo(DC, 0, 0); }),
                  "")
            << "PaintTo";
        Form->Free();
    }
}

// A tab chosen in code reaches the screen at once: the tab left shows plain again, on a tab
// control and a page control, plain and themed, and for a choice of no tab at all.
TEST(ComCtrls, ATabChosenInCodeLeavesNoOtherTabDrawnChosen)
{
    struct TCase {
        const char* Name;
        bool Pages;
        bool VersionSix;
        int Chosen;
    };
    const TCase Cases[] = {
        {"tab control", false, false, 1},          {"themed tab control", false, true, 1},
        {"tab control, no tab", false, false, -1}, {"page control", true, false, 1},
        {"themed page control", true, true, 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::optional<TVersionSixControls> Themed;
        if (Case.VersionSix)
            Themed.emplace();
        TForm* Form = MakeForm(300, 200);
        TCustomTabControl* Row = PlaceRowOfTabs(Form, Case.Pages, {10, 10, 190, 80}, {"one", "two"});
        // A page control's choice goes through its pages.
        auto* Pages = dynamic_cast<TPageControl*>(Row);
        const auto Choose = [Row, Pages](int Index) {
            if (Pages)
                Pages->SetActivePageIndex(Index);
            else
                Row->SetTabIndex(Index);
        };
        Choose(0);
        Form->Show();
        ASSERT_TRUE(BringToFront(Form->Handle()));
        Pump();
        ASSERT_EQ(Row->TabIndex(), 0);
        Choose(Case.Chosen);
        Pump();
        EXPECT_EQ(Row->TabIndex(), Case.Chosen);
        EXPECT_TRUE(ShowsItsCurrentLook(Row));
        Form->Free();
    }
}
