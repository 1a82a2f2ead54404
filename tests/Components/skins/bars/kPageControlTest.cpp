#include "Components/skins/bars/kPageControl.h"

#include <gtest/gtest.h>
#include <map>
#include <uxtheme.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Components/skins/bars/kUpDown.h"
#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/engine/kFrameAdapter.h"
#include "Components/skins/engine/kKitUtils.h"
#include "Components/skins/engine/kSkinManager.h"
#include "Components/skins/engine/kSkinProvider.h"
#include "Components/skins/tools/kPanel.h"
#include "platform/Application.h"
#include "platform/ControlMessages.h"
#include "platform/ImageList.h"
#include "platform/Themes.h"
#include "platform/core/Exceptions.h"
#include "platform/stdctrls/ExtCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/ui/HintWindow.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PrintedPixels.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"
#include "tests/support/StubThemes.h"
#include "tests/support/WindowRecreation.h"

namespace {
// A sheet that notes the border paints that reach the platform, and its paints.
class TNotingSheet : public TkTabSheet {
    TARN_CLASS(TNotingSheet, TkTabSheet)
public:
    using TkTabSheet::TkTabSheet;
    int NonClientPaints = 0;
    int Paints = 0;

protected:
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == WM_NCPAINT)
            ++NonClientPaints;
        if (Message.Msg == WM_PAINT)
            ++Paints;
        inherited::Dispatch(Message);
    }
};

// A 300 x 200 page control with the sheets "One", "Two", "Three" (the third without a
// close button), each with a hint of its own.
struct TPagesOnForm {
    explicit TPagesOnForm(TTabPosition Position = tpTop)
    {
        Form = MakeForm(340, 240);
        Pages = Place<TkPageControl>(Form, 10, 10, 300, 200);
        Pages->SetTabPosition(Position);
        for (const char* Name : {"One", "Two", "Three"}) {
            auto* Sheet = New<TNotingSheet>(Form);
            Sheet->SetCaption(Name);
            Sheet->SetHint(std::string("Hint of ") + Name);
            Sheet->SetPageControl(Pages);
            Sheets.push_back(Sheet);
        }
        Sheets[2]->SetUseCloseBtn(false);
        Form->Show();
        Pump();
    }
    // A handler that frees the form leaves nil here.
    ~TPagesOnForm() { FreeAndNil(Form); }
    // A click on the close button of a sheet, as the user's click arrives.
    void ClickClose(TkTabSheet* Sheet)
    {
        TkTabBtn* Button = Sheet->CloseBtn;
        ASSERT_NE(Button, nullptr);
        Click(Pages->Handle(), Button->Left() + 7, Button->Top() + 7);
    }
    TForm* Form;
    TkPageControl* Pages;
    std::vector<TNotingSheet*> Sheets;
};

intptr_t Command(TWinControl* Control, uint16_t Command, intptr_t LParam)
{
    return Control->Perform(SM_SKINCMD, SkinCommandWParam(Command, 0), LParam);
}
}

TEST(kPageControl, TabRowsRunFromTheOuterEdgeToTheBody)
{
    struct TCase {
        const char* Name;
        TTabPosition Position;
        int Rows;
        TRect Tab;
        int Row;
    };
    // A strip of three rows of 20-pixel tabs (or 24-pixel columns at the side).
    const TRect Across{0, 0, 300, 60};
    const TRect Along{0, 0, 72, 200};
    const TCase Cases[] = {
        {"one row", tpTop, 1, {0, 0, 50, 20}, 1},
        {"top: outer row", tpTop, 3, {0, 0, 50, 20}, 1},
        {"top: row beside the body", tpTop, 3, {0, 40, 50, 60}, 3},
        {"bottom: row beside the body", tpBottom, 3, {0, 0, 50, 20}, 3},
        {"bottom: outer row", tpBottom, 3, {0, 40, 50, 60}, 1},
        {"left: outer column", tpLeft, 3, {0, 0, 24, 50}, 1},
        {"left: column beside the body", tpLeft, 3, {48, 0, 72, 50}, 3},
        {"right: column beside the body", tpRight, 3, {0, 0, 24, 50}, 3},
        {"right: middle column", tpRight, 3, {24, 0, 48, 50}, 2},
        {"right: outer column", tpRight, 3, {48, 0, 72, 50}, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRect Strip = C.Position == tpTop || C.Position == tpBottom ? Across : Along;
        EXPECT_EQ(TabRowOf(C.Position, C.Rows, C.Tab, Strip), C.Row);
    }
}

TEST(kPageControl, SkinTabRectanglesOverlapByPosition)
{
    struct TCase {
        TTabPosition Position;
        TTabStyle Style;
        bool Active;
        TRect Skin;
    };
    const TRect Item{10, 2, 60, 22};
    const TCase Cases[] = {
        {tpTop, tsTabs, true, {8, 0, 62, 24}},     {tpTop, tsTabs, false, {10, 2, 59, 26}},
        {tpBottom, tsTabs, true, {8, -1, 62, 23}}, {tpBottom, tsTabs, false, {10, 0, 59, 22}},
        {tpLeft, tsTabs, true, {9, 0, 63, 23}},    {tpLeft, tsTabs, false, {10, 1, 63, 22}},
        {tpRight, tsTabs, true, {7, 0, 61, 24}},   {tpRight, tsTabs, false, {8, 1, 59, 22}},
        {tpTop, tsButtons, true, Item},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Position) << " " << int(C.Style) << " " << C.Active);
        EXPECT_EQ(SkinTabRectOf(C.Position, C.Style, Item, C.Active), C.Skin);
    }
}

TEST(kPageControl, CloseButtonsSitOnTheTabsOfSheetsThatWantThem)
{
    for (const TTabPosition Position : {tpTop, tpLeft}) {
        SCOPED_TRACE(int(Position));
        TPagesOnForm Fixture(Position);
        TkPageControl* Pages = Fixture.Pages;
        Pages->SetShowCloseBtns(true);
        for (int I = 0; I < 2; ++I) {
            TkTabBtn* Button = Fixture.Sheets[I]->CloseBtn;
            ASSERT_NE(Button, nullptr) << I;
            const TRect Tab = Pages->TabRect(I);
            EXPECT_EQ(Button->Width(), 15);
            EXPECT_EQ(Button->Height(), 15);
            EXPECT_EQ(Button->Left(), Position == tpLeft ? Tab.Left + 1 : Tab.Right - 16);
            EXPECT_EQ(Button->Top(), Tab.Top + 1);
            EXPECT_TRUE(Button->Visible());
            EXPECT_EQ(Button->Caption(), "X");
            EXPECT_TRUE(Button->Font()->Style().Contains(fsBold));
            EXPECT_EQ(Button->Font()->Color(), clRed);
        }
        EXPECT_EQ(Fixture.Sheets[2]->CloseBtn, nullptr);
        Pages->SetShowCloseBtns(false);
        EXPECT_EQ(Fixture.Sheets[0]->CloseBtn, nullptr);
    }
}

TEST(kPageControl, CloseClicksFreeOrHideOnlyTheirOwnPage)
{
    enum TAnswer { anNone, anRefuse, anHide, anFree, anFreeInHandler };
    struct TCase {
        const char* Name;
        TAnswer Answer;
        int Active;     // the active page before the click
        int Closed;     // the page whose button is clicked
        int Pages;      // pages left
        bool TabShown;  // the closed page's tab, when the page is left
    };
    const TCase Cases[] = {
        {"no handler frees", anNone, 0, 1, 2, false},
        {"refused", anRefuse, 0, 1, 3, true},
        {"hide", anHide, 0, 1, 3, false},
        {"free", anFree, 0, 1, 2, false},
        {"closing left of the active page", anFree, 1, 0, 2, false},
        {"a handler that frees the page", anFreeInHandler, 1, 0, 2, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Pages->SetShowCloseBtns(true);
        Pages->SetActivePageIndex(C.Active);
        TTabSheet* Active = Pages->ActivePage();
        TkTabSheet* Closed = Fixture.Sheets[size_t(C.Closed)];
        std::vector<int> Reported;
        if (C.Answer != anNone)
            Pages->OnCloseBtnClick = [&](TComponent*, int Index, bool& CanClose, TskCloseAction& Action) {
                Reported.push_back(Index);
                CanClose = C.Answer != anRefuse;
                Action = C.Answer == anHide ? acaHide : acaFree;
                if (C.Answer == anFreeInHandler)
                    Pages->Pages(Index)->Free();
            };
        const bool Freed = C.Answer == anNone || C.Answer == anFree || C.Answer == anFreeInHandler;
        Fixture.ClickClose(Closed);
        Pump();
        if (C.Answer != anNone) {
            EXPECT_EQ(Reported, std::vector<int>{C.Closed});
        }
        EXPECT_EQ(Pages->PageCount(), C.Pages);
        if (!Freed) {
            EXPECT_EQ(Closed->TabVisible(), C.TabShown);
        }
        if (Active != Closed) {
            EXPECT_EQ(Pages->ActivePage(), Active);
        }
        // A freed page's close button went with it.
        int Buttons = 0;
        for (int I = 0; I < Pages->ComponentCount(); ++I)
            Buttons += Is<TkTabBtn>(Pages->Components(I)) ? 1 : 0;
        int Wanted = 0;
        for (int I = 0; I < Pages->PageCount(); ++I)
            Wanted += static_cast<TkTabSheet*>(Pages->Pages(I))->UseCloseBtn() ? 1 : 0;
        EXPECT_EQ(Buttons, Wanted);
    }
}

TEST(kPageControl, TheHintOverATabIsItsSheetsHint)
{
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Pages->SetHint("Pages");
    const TRect Tab = Pages->TabRect(1);
    THintInfo Info;
    Info.CursorPos = TPoint{Tab.Left + 4, Tab.Top + 4};
    Info.HintStr = Pages->Hint();
    EXPECT_EQ(Pages->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info)), 0);
    EXPECT_EQ(Info.HintStr, "Hint of Two");
    const TPoint Screen = Pages->ClientToScreen(Info.CursorPos);
    EXPECT_EQ(Info.HintPos.X, Screen.X + GetSystemMetrics(SM_CXCURSOR) / 2);
    EXPECT_EQ(Info.HintPos.Y, Screen.Y + GetSystemMetrics(SM_CYCURSOR) / 2);
    // Beside the tabs the control's own hint stays.
    THintInfo Beside;
    Beside.CursorPos = TPoint{290, Tab.Top + 4};
    Beside.HintStr = Pages->Hint();
    Pages->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Beside));
    EXPECT_EQ(Beside.HintStr, "Pages");
}

// The real pointer moved on while a hint shows: over the next tab the hint shown is that
// sheet's, plain or skinned, on a form laid out either way. Where the control hears the
// pointer beside its tabs (the seam at a tab's edge) its own hint shows, and gives way to a
// tab's as the pointer reaches the tab. The empty strip beside the tabs is the form's (the
// tab control leaves the pointer there to its parent): the form's hint shows there.
TEST(kPageControl, TheHintFollowsThePointerFromTabToTab)
{
    enum TSpot { OnFirstTab, OnSecondTab, OnSeam, OnEmptyStrip };
    const struct {
        const char* Name;
        TSpot From;
        const char* FromHint;
        TSpot To;
        const char* ToHint;
    } Moves[] = {
        {"from tab to tab", OnFirstTab, "Hint of One", OnSecondTab, "Hint of Two"},
        {"from the seam beside a tab onto a tab", OnSeam, "Hint of the pages", OnSecondTab, "Hint of Two"},
        {"from the empty strip onto a tab", OnEmptyStrip, "Hint of the form", OnSecondTab, "Hint of Two"},
        {"from a tab onto the empty strip", OnSecondTab, "Hint of Two", OnEmptyStrip, "Hint of the form"},
    };
    for (const auto& Move : Moves)
        for (const bool Skinned : {false, true})
            for (const bool Mirrored : {false, true}) {
                SCOPED_TRACE(std::string(Move.Name) + (Skinned ? ", skinned" : ", plain") +
                             (Mirrored ? ", mirrored form" : ""));
                std::optional<skinlook::TSkinnedLook> Skin;
                if (Skinned)
                    Skin.emplace();
                TPagesOnForm Fixture;
                if (Mirrored)
                    LayOutWindowRightToLeft(Fixture.Form->Handle());
                Fixture.Form->SetShowHint(true);
                Fixture.Form->SetHint("Hint of the form");
                TkPageControl* Pages = Fixture.Pages;
                Pages->SetShowHint(true);
                Pages->SetHint("Hint of the pages");
                ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
                const auto Shown = [] {
                    THintWindow* Tip = Application->HintWindow();
                    return Tip && Tip->HandleAllocated() && IsWindowVisible(Tip->Handle()) ? Tip->Caption()
                                                                                           : std::string();
                };
                // The seam: the last column of the first tab's place, which its skinned
                // rectangle leaves out (an inactive tab loses a column at the right).
                const auto At = [Pages](TSpot Spot) {
                    const TRect First = Pages->TabRect(0);
                    const TRect Last = Pages->TabRect(2);
                    switch (Spot) {
                    case OnFirstTab: return POINT{First.Left + 6, First.Top + 5};
                    case OnSecondTab: return POINT{Pages->TabRect(1).Left + 6, First.Top + 5};
                    case OnSeam: return POINT{First.Right - 1, First.Top + 5};
                    default: return POINT{Last.Right + 30, Last.Top + 5};
                    }
                };
                RestAt(Pages->Handle(), At(Move.From));
                EXPECT_TRUE(IdleUntil([&] { return Shown() == Move.FromHint; })) << Shown();
                SlideFromTo(Pages->Handle(), At(Move.From), At(Move.To));
                EXPECT_TRUE(IdleUntil([&] { return Shown() == Move.ToHint; })) << Shown();
                RestAway();
            }
}

TEST(kPageControl, AnswersTheSkinCommandsOnItsPlainPath)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        EXPECT_EQ(Pages->SkinData()->ControlKind, ckPageControl);
        EXPECT_EQ(Pages->AnimatEvents(), TskAnimatEvents{aeGlobalDef});
        EXPECT_FALSE(Pages->ShowCloseBtns());
        EXPECT_EQ(Pages->HotTabIndex(), -1);
        EXPECT_EQ(Command(Pages, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(Command(Pages, SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        EXPECT_EQ(Command(Pages, SMC_PAGECONTROLMANAGER, C.Param), 0);
        for (const bool Updating : {true, false}) {
            Pages->SkinData()->Updating = Updating;
            EXPECT_EQ(Command(Pages, SMC_GETUPDATING, C.Param), Updating ? 1 : 0);
        }
        TkTabSheet* Sheet = Fixture.Sheets[0];
        EXPECT_EQ(Command(Sheet, SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(Command(Sheet, SMC_GETSKININDEX, C.Param), 0);
        // A sheet hands the flags' update on to each of its controls.
        auto* First = Place<TPlainBox>(Sheet, 5, 5, 40, 20);
        auto* Second = Place<TPlainBox>(Sheet, 5, 35, 40, 20);
        Command(Sheet, SMC_FLAGS, 1);
        EXPECT_EQ(Heard(First, SMC_FLAGS), 1);
        EXPECT_EQ(Heard(Second, SMC_FLAGS), 1);
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH})
            ::Command(Pages, Command, C.Param);
        EXPECT_FALSE(Pages->SkinData()->Skinned());
        EXPECT_EQ(Pages->TabScroller(), nullptr);
    }
}

// A refresh of its own manager repaints a shown sheet, never a hidden one; every sheet hands
// each refresh on to its skinned controls.
TEST(kPageControl, ARefreshRepaintsOnlyAShownSheetAndReachesEverySheetsControls)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TPagesOnForm Fixture;
        TNotingSheet* Shown = Fixture.Sheets[0];
        TNotingSheet* Hidden = Fixture.Sheets[1];
        ASSERT_TRUE(Shown->Visible());
        ASSERT_FALSE(Hidden->Visible());
        auto* OnShown = Place<TSkinBox>(Shown, 5, 5, 40, 20);
        auto* OnHidden = Place<TSkinBox>(Hidden, 5, 5, 40, 20);
        Pump();
        Shown->Paints = Hidden->Paints = 0;
        Command(Shown, SMC_REFRESH, C.Param);
        Command(Hidden, SMC_REFRESH, C.Param);
        EXPECT_EQ(Shown->Paints > 0, C.Own);
        EXPECT_EQ(Hidden->Paints, 0);
        EXPECT_EQ(Heard(OnShown, SMC_REFRESH), 1);
        EXPECT_EQ(Heard(OnHidden, SMC_REFRESH), 1);
    }
}

TEST(kPageControl, AnUnskinnedSheetPassesItsBorderPaintOnAndPrintsWhatItPaints)
{
    TPagesOnForm Fixture;
    TNotingSheet* Sheet = Fixture.Sheets[0];
    Sheet->SetColor(clYellow);
    Sheet->SetBorderWidth(3);
    Pump();
    Sheet->NonClientPaints = 0;
    Sheet->Perform(WM_NCPAINT, 1, 0);
    EXPECT_EQ(Sheet->NonClientPaints, 1);
    TBitmapPtr Painted = ScreenImage(Sheet->Handle());
    TBitmapPtr Printed = PrintImage(Sheet->Handle());
    const TRect Client = Sheet->ClientRect();
    const int Border = 3;
    for (int Y = 0; Y < Client.Height(); Y += 3)
        for (int X = 0; X < Client.Width(); X += 3)
            ASSERT_EQ(Printed->Canvas()->Pixels(X, Y), Painted->Canvas()->Pixels(X + Border, Y + Border))
                << X << "," << Y;
    EXPECT_EQ(Printed->Canvas()->Pixels(10, 10), clYellow);
}

TEST(kPageControl, TabSettingsChangedToTheSameValueLeaveTheControlAlone)
{
    TPagesOnForm Fixture;
    TkTabSheet* Sheet = Fixture.Sheets[0];
    TkCommonData* Data = Fixture.Pages->SkinData();
    Sheet->SetTabSkin("TABX");
    Data->BGChanged = false;
    Sheet->SetTabSkin("TABX");
    Sheet->SetButtonSkin("");
    Sheet->SetUseCloseBtn(true);
    EXPECT_FALSE(Data->BGChanged);
    Sheet->SetUseCloseBtn(false);
    EXPECT_TRUE(Data->BGChanged);
}

namespace {
// The default manager while it lives, active: the body and the top tabs in colours of
// their own, normal and hot.
struct TPageSkin {
    TPageSkin() : Manager(New<TkSkinManager>(nullptr))
    {
        auto Add = [this](const char* Name, TColor Normal, TColor Hot) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = Normal;
            Data.HotColor = Hot;
            Manager->Sections().push_back(Data);
        };
        Add("PAGECONTROL", Body, Body);
        Add("TABTOP", Tab, HotTab);
        Manager->UpdateCommonIndexes();
        Manager->SkinData()->Active = true;
    }
    ~TPageSkin() { Manager->Free(); }
    intptr_t Param() const { return reinterpret_cast<intptr_t>(Manager); }
    static constexpr TColor Body = RGB(30, 160, 40);
    static constexpr TColor Tab = RGB(200, 60, 20);
    static constexpr TColor HotTab = RGB(240, 200, 20);
    TkSkinManager* Manager;
};
}

namespace {
// A pixel of the control as the screen shows it now, without painting it first.
TColor ShownPixel(TWinControl* Control, TPoint P)
{
    HDC DC = GetDC(Control->Handle());
    const TColor Color = TColor(GetPixel(DC, P.X, P.Y));
    ReleaseDC(Control->Handle(), DC);
    return Color;
}

TPoint Middle(const TRect& R)
{
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

void MoveMouse(TWinControl* Control, TPoint P)
{
    SendMessageA(Control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(P.X, P.Y));
}

// The skin on the page control, hot tracking on, and the pointer come to rest on the
// second tab; where it rests.
TPoint SkinAndRestOnTheSecondTab(TkPageControl* Pages, const TPageSkin& Skin)
{
    Pages->SetHotTrack(true);
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pump();
    const TRect R = Pages->TabRect(1);
    const TPoint P{R.Left + 3, R.Top + 3};
    MoveMouse(Pages, P);
    return P;
}

// The skin's close image: three 15 x 15 cells, every pixel transparent, so that a button
// shows what lies under it. The manager frees the bitmap.
void AddClearCloseImage(TkSkinManager* Manager)
{
    TBitmap* Glyph = New<TBitmap>();
    Glyph->SetPixelFormat(pf24bit);
    Glyph->SetSize(45, 15);
    Glyph->Canvas()->Brush()->SetColor(clFuchsia);
    Glyph->Canvas()->FillRect(TRect{0, 0, 45, 15});
    TkMaskData Close;
    Close.Bmp = Glyph;
    Close.ClassName = "GLOBALINFO";
    Close.PropertyName = "SICONCLOSE";
    Close.R = TRect{0, 0, 45, 15};
    Close.ImageCount = 3;
    Close.Manager = Manager;
    Manager->Images().push_back(Close);
}

// The close buttons' own section: normal and hot in colours of their own.
constexpr TColor CloseNormal = RGB(10, 10, 150);
constexpr TColor CloseHot = RGB(150, 10, 150);
void AddCloseSection(TkSkinManager* Manager)
{
    TkGeneralData Close;
    Close.ClassName = "CLOSEBTN";
    Close.Color = CloseNormal;
    Close.HotColor = CloseHot;
    Manager->Sections().push_back(Close);
}

// The pages skinned with close buttons of the "CLOSEBTN" section, as the screen shows them.
void ShowSkinnedCloseButtons(TkPageControl* Pages, const TPageSkin& Skin)
{
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pages->SetCloseBtnSkin("CLOSEBTN");
    Pages->SetShowCloseBtns(true);
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    ScreenImage(Pages->Handle());
}

// The pages' close buttons shown: skinned from the "CLOSEBTN" section when a skin is given,
// else the platform's.
void ShowCloseButtons(TkPageControl* Pages, TPageSkin* Skin)
{
    if (!Skin) {
        Pages->SetShowCloseBtns(true);
        return;
    }
    AddCloseSection(Skin->Manager);
    ShowSkinnedCloseButtons(Pages, *Skin);
}

// A close button's clicks counted in Closes, no page let close.
void CountClosesRefused(TkPageControl* Pages, int& Closes)
{
    Pages->OnCloseBtnClick = [&Closes](TComponent*, int, bool& CanClose, TskCloseAction&) {
        ++Closes;
        CanClose = false;
    };
}

// The leftmost column of the red "X" on a skinned close button, as the screen shows it;
// a pressed button shows it one pixel further right.
int LeftOfTheX(TWinControl* Control, const TRect& Button)
{
    HDC DC = GetDC(Control->Handle());
    int Left = -1;
    for (int X = Button.Left; X < Button.Right && Left < 0; ++X)
        for (int Y = Button.Top; Y < Button.Bottom; ++Y)
            if (TColor(GetPixel(DC, X, Y)) == clRed) {
                Left = X;
                break;
            }
    ReleaseDC(Control->Handle(), DC);
    return Left;
}

// A page control on a form with the skin's close buttons shown: the second page's button, its
// look unpressed, and the closes its click asked for (each refused).
struct TCloseButtonOnForm {
    explicit TCloseButtonOnForm(const TPageSkin& Skin) : Pages(Fixture.Pages)
    {
        ShowSkinnedCloseButtons(Pages, Skin);
        Button = Pages->CloseBtnRect(1);
        Unpressed = LeftOfTheX(Pages, Button);
        CountClosesRefused(Pages, Closes);
    }
    TCloseButtonOnForm(const TCloseButtonOnForm&) = delete;
    TCloseButtonOnForm& operator=(const TCloseButtonOnForm&) = delete;

    TPagesOnForm Fixture;
    TkPageControl* Pages;
    TRect Button;
    int Unpressed = 0;
    int Closes = 0;
};
}

TEST(kPageControl, ASkinPaintsBodyAndTabsInTheirStates)
{
    auto Skin = std::make_unique<TPageSkin>();
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Pages->SetHotTrack(true);
    Command(Pages, SMC_REFRESH, Skin->Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    EXPECT_EQ(Command(Pages, SMC_PAGECONTROLMANAGER, 0), Skin->Param());
    auto Tab = [Pages](int Index) {
        const TRect R = Pages->TabRect(Index);
        return TPoint{R.Left + 3, R.Top + 3};
    };
    auto Shown = [Pages](TPoint P) { return ScreenImage(Pages->Handle())->Canvas()->Pixels(P.X, P.Y); };
    // State 0 for the inactive tabs, 2 (the hot colours) for the active one.
    EXPECT_EQ(Shown(Tab(1)), TPageSkin::Tab);
    EXPECT_EQ(Shown(Tab(0)), TPageSkin::HotTab);
    // The sheet shows the body from the page control's image.
    TBitmapPtr Sheet = PrintImage(Fixture.Sheets[0]->Handle());
    EXPECT_EQ(Sheet->Canvas()->Pixels(20, 20), TPageSkin::Body);
    // The mouse over a tab makes it hot (state 1).
    SendMessageA(Pages->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Tab(2).X, Tab(2).Y));
    EXPECT_EQ(Pages->HotTabIndex(), 2);
    HDC Screen = GetDC(Pages->Handle());
    EXPECT_EQ(TColor(GetPixel(Screen, Tab(2).X, Tab(2).Y)), TPageSkin::HotTab);
    ReleaseDC(Pages->Handle(), Screen);
    Pages->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Pages->HotTabIndex(), -1);

    Command(Pages, SMC_REMOVESKIN, Skin->Param());
    Skin.reset();
    EXPECT_FALSE(Pages->SkinData()->Skinned());
    EXPECT_NE(Shown(Tab(1)), TPageSkin::Tab);
    EXPECT_NE(PrintImage(Fixture.Sheets[0]->Handle())->Canvas()->Pixels(20, 20), TPageSkin::Body);
}

TEST(kPageControl, SkinnedHotTrackingRunsNoMessageLoop)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Pages->SetHotTrack(true);
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    const UINT Marker = RegisterWindowMessageA("TarnPageControlTestMarker");
    PostMessageA(Fixture.Form->Handle(), Marker, 0, 0);
    const TRect R = Pages->TabRect(1);
    SendMessageA(Pages->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(R.Left + 3, R.Top + 3));
    EXPECT_EQ(Pages->HotTabIndex(), 1);
    MSG Waiting;
    EXPECT_TRUE(PeekMessageA(&Waiting, Fixture.Form->Handle(), Marker, Marker, PM_REMOVE));
}

TEST(kPageControl, SkinnedCloseButtonsLightAndCloseTheirPage)
{
    TPageSkin Skin;
    TkGeneralData Close;
    Close.ClassName = "CLOSEBTN";
    Close.Color = RGB(10, 10, 150);
    Close.HotColor = RGB(150, 10, 150);
    Skin.Manager->Sections().push_back(Close);
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pages->SetCloseBtnSkin("CLOSEBTN");
    Pages->SetShowCloseBtns(true);
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    // Skinned, the control paints its buttons itself: no button controls.
    EXPECT_EQ(Fixture.Sheets[1]->CloseBtn, nullptr);
    const TRect Button = Pages->CloseBtnRect(1);
    ASSERT_EQ(Button.Width(), 15);
    const TPoint Corner{Button.Left + 1, Button.Top + 1};
    EXPECT_EQ(ScreenImage(Pages->Handle())->Canvas()->Pixels(Corner.X, Corner.Y), RGB(10, 10, 150));
    SendMessageA(Pages->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Corner.X, Corner.Y));
    EXPECT_EQ(Pages->HotCloseBtn(), 1);
    HDC DC = GetDC(Pages->Handle());
    EXPECT_EQ(TColor(GetPixel(DC, Corner.X, Corner.Y)), RGB(150, 10, 150));
    ReleaseDC(Pages->Handle(), DC);

    int Reported = -1;
    Pages->OnCloseBtnClick = [&Reported](TComponent*, int Index, bool&, TskCloseAction&) { Reported = Index; };
    TTabSheet* Active = Pages->ActivePage();
    SendMessageA(Pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Corner.X, Corner.Y));
    EXPECT_TRUE(CloseBtnPressed);
    SendMessageA(Pages->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(Corner.X, Corner.Y));
    EXPECT_EQ(Reported, 1);
    EXPECT_EQ(Pages->PageCount(), 2);
    EXPECT_EQ(Pages->ActivePage(), Active);
    EXPECT_FALSE(CloseBtnPressed);
}

TEST(kPageControl, ASkinnedPageChangeFadesInAndARefusedOneLeavesNoAnimation)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    ASSERT_TRUE(Skin.Manager->AnimEffects().PageChange.Active);
    for (const bool Refuse : {true, false}) {
        SCOPED_TRACE(Refuse);
        Pages->OnChanging = [Refuse](TObject*, bool& Allow) { Allow = !Refuse; };
        const TRect Tab = Pages->TabRect(2);
        Click(Pages->Handle(), Tab.Left + 5, Tab.Top + 5);
        EXPECT_EQ(Pages->ActivePage(), Refuse ? Fixture.Sheets[0] : Fixture.Sheets[2]);
        EXPECT_EQ(AnimationWindow, nullptr);
        EXPECT_EQ(AnimationSnapshot, nullptr);
    }
}

// An event of an animated page change that raises (the error goes to the application's
// handler) leaves no old picture over the control: the screen shows the control as it prints.
TEST(kPageControl, ASkinnedPageChangeWhoseEventRaisesLeavesNoAnimationBehind)
{
    const std::pair<const char*, bool> Events[] = {{"OnChanging", true}, {"OnChange", false}};
    for (const auto& [Name, Changing] : Events) {
        SCOPED_TRACE(Name);
        TPageSkin Skin;
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Command(Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        std::vector<std::string> Reported;
        Application->OnException = [&](TObject*, const std::exception& E) { Reported.push_back(E.what()); };
        if (Changing)
            Pages->OnChanging = [](TObject*, bool&) { throw Exception("No change now"); };
        else
            Pages->OnChange = [](TObject*) { throw Exception("No change now"); };
        const TRect Tab = Pages->TabRect(2);
        Click(Pages->Handle(), Tab.Left + 5, Tab.Top + 5);
        Pump();
        Application->OnException = nullptr;
        EXPECT_EQ(Reported, std::vector<std::string>{"No change now"});
        EXPECT_EQ(AnimationWindow, nullptr);
        EXPECT_EQ(AnimationSnapshot, nullptr);
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        Pump();
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Pages), "");
    }
}

// With the real pointer: a page change's event (run at the press on a tab) may disable or hide
// the skinned control while the change fades in. Hidden it stays hidden, disabled it shows as
// it prints, with no picture of the change left over it; back again it shows as it prints,
// and the form's next click reaches another button.
TEST(kPageControl, ASkinnedPageChangeWhoseEventDisablesOrHidesTheControlLeavesItSo)
{
    struct TCase {
        const char* Name;
        bool Changing;
        bool Refuses;
        bool Hides;
    };
    const TCase Cases[] = {
        {"OnChanging disables, refusing", true, true, false}, {"OnChanging hides, refusing", true, true, true},
        {"OnChanging disables", true, false, false},          {"OnChanging hides", true, false, true},
        {"OnChange disables", false, false, false},           {"OnChange hides", false, false, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPageSkin Skin;
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        TForm* Form = Fixture.Form;
        Form->SetWidth(Form->Width() + 100);
        TNextButton Next(Form, 330, 10);
        Command(Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        ASSERT_TRUE(Skin.Manager->AnimEffects().PageChange.Active);
        const auto Cut = [Pages, Hides = C.Hides] { DisableOrHide(Pages, Hides); };
        if (C.Changing)
            Pages->OnChanging = [Cut, Refuses = C.Refuses](TObject*, bool& Allow) {
                Cut();
                Allow = !Refuses;
            };
        else
            Pages->OnChange = [Cut](TObject*) { Cut(); };
        Pump();
        const HWND Wnd = Form->Handle();
        const TColor FormShade = ShownPixel(Wnd, {420, 150});
        ASSERT_TRUE(BringToFront(Wnd));
        const TRect Tab = Pages->TabRect(2);
        ClickAt(Pages->Handle(), {Tab.Left + 5, Tab.Top + 5});
        Pump();
        ASSERT_TRUE(C.Hides ? !Pages->Visible() : !Pages->Enabled());
        EXPECT_EQ(Pages->ActivePage(), C.Refuses ? Fixture.Sheets[0] : Fixture.Sheets[2]);
        EXPECT_EQ(AnimationWindow, nullptr);
        EXPECT_EQ(AnimationSnapshot, nullptr);
        EXPECT_EQ(IsWindowVisible(Pages->Handle()) != FALSE, !C.Hides);
        if (C.Hides)
            EXPECT_EQ(ShownPixel(Wnd, {150, 120}), FormShade);
        else
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(Pages), "");
        EXPECT_NE(GetCapture(), Pages->Handle());
        Pages->OnChanging = nullptr;
        Pages->OnChange = nullptr;
        BackAgainWithThePointerAway(Pages);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Pages), "");
        EXPECT_TRUE(Next.ClickedByThePointer());
    }
}

TEST(kPageControl, SkinnedTabsWriteTheirCaptionsAtEverySide)
{
    for (const TTabPosition Position : {tpTop, tpBottom, tpLeft, tpRight}) {
        SCOPED_TRACE(int(Position));
        TPageSkin Skin;
        const TColor Text = RGB(250, 240, 10);
        Skin.Manager->Sections()[size_t(Skin.Manager->GetSkinIndex("TABTOP"))].FontColor[0] = Text;
        for (const char* Name : {"TABBOTTOM", "TABLEFT", "TABRIGHT"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = TPageSkin::Tab;
            Data.FontColor[0] = Text;
            Skin.Manager->Sections().push_back(Data);
        }
        Skin.Manager->UpdateCommonIndexes();
        TPagesOnForm Fixture(Position);
        TkPageControl* Pages = Fixture.Pages;
        // Side tabs turn the control's font; a raster face (the default "MS Sans Serif") cannot be turned.
        Pages->Font()->SetName("Arial");
        Command(Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        TBitmapPtr Shown = ScreenImage(Pages->Handle());
        const TRect Tab = Pages->TabRect(1);
        EXPECT_GT(CountColor(Shown.get(), Tab, Text), 5);
        EXPECT_GT(CountColor(Shown.get(), Tab, TPageSkin::Tab), 5);
    }
}

TEST(kPageControl, NoTabScrollerWhileEveryTabFits)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin.Param());
    ScreenImage(Pages->Handle());
    EXPECT_EQ(Pages->HiddenTabCount(), 0);
    EXPECT_EQ(Pages->TabScroller(), nullptr);
    // Narrowed until the last tab no longer fits: one scroller at the right, horizontal.
    Pages->SetWidth(Pages->TabRect(2).Right - 10);
    ScreenImage(Pages->Handle());
    ASSERT_NE(Pages->TabScroller(), nullptr);
    EXPECT_GT(Pages->HiddenTabCount(), 0);
    EXPECT_EQ(Pages->TabScroller()->Left() + Pages->TabScroller()->Width(), Pages->Width());
    EXPECT_EQ(Pages->TabScroller()->Orientation(), udHorizontal);
    EXPECT_FALSE(Pages->TabScroller()->ShowInaccessibility());
    Pages->SetWidth(300);
    ScreenImage(Pages->Handle());
    EXPECT_EQ(Pages->TabScroller(), nullptr);
}

namespace {
// Visual styles in use, painting nothing: records the parts asked for.
class TStyleRecorder : public TStubThemes {
public:
    HTHEME OpenThemeData(HWND, const std::string& ClassList) override
    {
        Classes.push_back(ClassList);
        return reinterpret_cast<HTHEME>(1);
    }
    bool DrawThemeBackground(HTHEME, HDC, int Part, int State, const TRect&, const TRect*) override
    {
        Drawn.push_back({Part, State});
        return true;
    }

    std::vector<std::string> Classes;
    std::vector<std::pair<int, int>> Drawn;
};
}

TEST(kPageControl, WithVisualStylesACloseButtonIsTheSmallWindowCloseButton)
{
    TPagesOnForm Fixture;
    Fixture.Pages->SetShowCloseBtns(true);
    TkTabBtn* Button = Fixture.Sheets[0]->CloseBtn;
    ASSERT_NE(Button, nullptr);
    TStyleRecorder Styles;
    TThemesInPlace InPlace(&Styles);
    struct TCase {
        bool Down;
        bool Above;
        int State;
    };
    // Pushed while down, hot while the mouse is over it, else normal.
    const TCase Cases[] = {{false, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.State);
        Styles.Drawn.clear();
        Button->SetGroupIndex(C.Down ? 1 : 0);
        Button->SetAllowAllUp(true);
        Button->SetDown(C.Down);
        Button->SkinData()->MouseAbove = C.Above;
        Button->Invalidate();
        Fixture.Pages->Update();
        ASSERT_FALSE(Styles.Drawn.empty());
        EXPECT_EQ(Styles.Drawn.back(), std::make_pair(19, C.State));
    }
    EXPECT_EQ(Styles.Classes.back(), "WINDOW");
}

// With visual styles a close button is drawn over what its page control paints at its
// place: the face of its tab, not the form behind the control.
TEST(kPageControl, WithVisualStylesACloseButtonStandsOnTheFaceOfItsTab)
{
    TPagesOnForm Fixture;
    Fixture.Form->SetColor(clYellow);
    Fixture.Pages->SetShowCloseBtns(true);
    TkTabBtn* Button = Fixture.Sheets[1]->CloseBtn;
    ASSERT_NE(Button, nullptr);
    TStyleRecorder Styles;
    TThemesInPlace InPlace(&Styles);
    auto Picture = [Button] {
        TBitmapPtr Bmp(New<TBitmap>());
        Bmp->SetPixelFormat(pf24bit);
        Bmp->SetSize(Button->Width(), Button->Height());
        Bmp->Canvas()->Brush()->SetColor(clFuchsia);
        Bmp->Canvas()->FillRect({0, 0, Button->Width(), Button->Height()});
        return Bmp;
    };
    // The page control's own picture of the button's place, the button left out.
    Button->SetVisible(false);
    TBitmapPtr Tab = Picture();
    HDC DC = Tab->Canvas()->Handle();
    const int Saved = SaveDC(DC);
    OffsetWindowOrgEx(DC, Button->Left(), Button->Top(), nullptr);
    SendMessageA(Fixture.Pages->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_ERASEBKGND);
    RestoreDC(DC, Saved);
    Button->SetVisible(true);
    EXPECT_EQ(CountColor(Tab.get(), {0, 0, Button->Width(), Button->Height()}, clFuchsia), 0);
    TBitmapPtr Face = Picture();
    Button->PaintTo(Face->Canvas()->Handle(), 0, 0);
    EXPECT_TRUE(SamePixels(Face.get(), Tab.get()));
}

TEST(kPageControl, WithoutVisualStylesACloseButtonReadsABoldRedX)
{
    TPagesOnForm Fixture;
    Fixture.Pages->SetShowCloseBtns(true);
    TkTabBtn* Button = Fixture.Sheets[0]->CloseBtn;
    ASSERT_NE(Button, nullptr);
    struct TNoStyles : TStyleRecorder {
        bool Available() override { return false; }
    } NoStyles;
    TThemesInPlace InPlace(&NoStyles);
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(Button->Width(), Button->Height());
    Button->PaintTo(Picture->Canvas()->Handle(), 0, 0);
    EXPECT_GT(CountColor(Picture.get(), {0, 0, Button->Width(), Button->Height()}, clRed), 5);
    EXPECT_TRUE(NoStyles.Drawn.empty());
}

TEST(kPageControl, ASheetIsNotRepaintedWholeWhenItIsResized)
{
    TPagesOnForm Fixture;
    const auto Style = GetClassLongPtrA(Fixture.Sheets[0]->Handle(), GCL_STYLE);
    EXPECT_EQ(Style & (CS_VREDRAW | CS_HREDRAW), 0);
}

TEST(kPageControl, ASkinnedPaintGivesTheActiveSheetsBorderItsImageToo)
{
    auto Skin = std::make_unique<TPageSkin>();
    for (const int Border : {0, 4}) {
        SCOPED_TRACE(Border);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        TNotingSheet* Sheet = Fixture.Sheets[0];
        Sheet->SetBorderWidth(Border);
        Command(Pages, SMC_REFRESH, Skin->Param());
        Pump();
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        int FramePaints = 0;
        const std::function<void(TMessage&)> Own = Sheet->WindowProc;
        Sheet->WindowProc = [&](TMessage& Message) {
            FramePaints += Message.Msg == WM_NCPAINT;
            Own(Message);
        };
        // The control alone paints; the system does not ask the sheet for its frame.
        RedrawWindow(Pages->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump();
        Sheet->WindowProc = Own;
        EXPECT_EQ(FramePaints > 0, Border > 0);
        if (Border > 0) {
            TBitmapPtr Shown = ScreenImage(Sheet->Handle());
            EXPECT_EQ(Shown->Canvas()->Pixels(1, Sheet->Height() / 2), TPageSkin::Body);
        }
        Command(Pages, SMC_REMOVESKIN, Skin->Param());
    }
}

TEST(kPageControl, SkinnedTabsFollowTheActivePageSetInCodeAndPrintAsShown)
{
    auto Skin = std::make_unique<TPageSkin>();
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin->Param());
    Pump();
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    auto Tab = [Pages](int Index) {
        const TRect R = Pages->TabRect(Index);
        return TPoint{R.Left + 3, R.Top + 3};
    };
    for (const int Active : {1, 2, 0}) {
        SCOPED_TRACE(Active);
        Pages->SetActivePageIndex(Active);
        Pump();
        TBitmapPtr Shown = ScreenImage(Pages->Handle());
        TBitmapPtr Printed = PrintImage(Pages->Handle());
        for (int Index = 0; Index < 3; ++Index) {
            const TPoint P = Tab(Index);
            EXPECT_EQ(Shown->Canvas()->Pixels(P.X, P.Y), Index == Active ? TPageSkin::HotTab : TPageSkin::Tab) << Index;
            EXPECT_EQ(Printed->Canvas()->Pixels(P.X, P.Y), Shown->Canvas()->Pixels(P.X, P.Y)) << Index;
        }
    }
    Command(Pages, SMC_REMOVESKIN, Skin->Param());
}

namespace {
// A windowless control that fills itself with its colour.
class TColourShape : public TGraphicControl {
    TARN_CLASS(TColourShape, TGraphicControl)
public:
    using TGraphicControl::TGraphicControl;

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->FillRect(TRect{0, 0, Width(), Height()});
    }
};

// The control printed as a fade prints it: into an image of its own, the animation
// painting into that image meanwhile.
TBitmapPtr PrintedForAFade(TWinControl* Control)
{
    TBitmapPtr Picture(New<TBitmap>());
    Picture->SetPixelFormat(pf24bit);
    Picture->SetSize(Control->Width(), Control->Height());
    Picture->Canvas()->Brush()->SetColor(clWhite);
    Picture->Canvas()->FillRect({0, 0, Control->Width(), Control->Height()});
    FormAnimationRunning = true;
    FormAnimationDC = Picture->Canvas()->Handle();
    PrintControlTree(Picture.get(), Control);
    FormAnimationRunning = false;
    FormAnimationDC = nullptr;
    return Picture;
}
}

TEST(kPageControl, ABorderedPageIsPrintedForAPageChangeAsTheScreenShowsIt)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    TkTabSheet* Sheet = Fixture.Sheets[0];
    Sheet->SetBorderWidth(4);
    Place<TPlainBox>(Sheet, 0, 0, 10, 10)->SetColor(clRed);
    Place<TColourShape>(Sheet, 20, 0, 10, 10)->SetColor(clRed);
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));

    TBitmapPtr Shown = ScreenImage(Pages->Handle());
    TBitmapPtr Printed = PrintedForAFade(Pages);
    EXPECT_TRUE(SamePixels(Printed.get(), Shown.get()));
    RECT Own, Page;
    GetWindowRect(Pages->Handle(), &Own);
    GetWindowRect(Sheet->Handle(), &Page);
    const TPoint Inside{Page.left - Own.left + 4, Page.top - Own.top + 4};
    EXPECT_EQ(Printed->Canvas()->Pixels(Inside.X, Inside.Y), clRed);
    EXPECT_EQ(Printed->Canvas()->Pixels(Inside.X + 20, Inside.Y), clRed);
    EXPECT_EQ(Printed->Canvas()->Pixels(Inside.X + 10, Inside.Y + 10), TPageSkin::Body);
}

TEST(kPageControl, ABorderedPageShowsTheControlsPatternBehindEachOfItsPixels)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    TkTabSheet* Sheet = Fixture.Sheets[0];
    Sheet->SetBorderWidth(4);
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    ScreenImage(Pages->Handle());
    ASSERT_EQ(GetClientRectInWindow(Pages->Handle()).TopLeft(), (TPoint{0, 0}));

    // A patterned background: no pixel of the control's image repeats a near neighbour.
    TCanvas* Image = Pages->SkinData()->CacheBmp->Canvas();
    for (int Y = 0; Y < Pages->Height(); ++Y)
        for (int X = 0; X < Pages->Width(); ++X)
            Image->SetPixels(X, Y, RGB(X * 7 % 256, Y * 11 % 256, (X + Y) * 3 % 256));
    TBitmapPtr Shown = ScreenImage(Sheet->Handle());
    for (int Y = 0; Y < Sheet->Height(); Y += 3)
        for (int X = 0; X < Sheet->Width(); X += 3)
            ASSERT_EQ(Shown->Canvas()->Pixels(X, Y), Image->Pixels(Sheet->Left() + X, Sheet->Top() + Y))
                << X << "," << Y;
}

namespace {
// A box that notes where its top-left lands in the image a running animation paints it into.
class TPlacedBox : public TPlainBox {
    TARN_CLASS(TPlacedBox, TPlainBox)
public:
    using TPlainBox::TPlainBox;
    std::vector<TPoint> AnimationPlaces;

protected:
    void Paint() override
    {
        if (FormAnimationRunning && Canvas()->Handle() == FormAnimationDC) {
            POINT Corner{0, 0};
            LPtoDP(Canvas()->Handle(), &Corner, 1);
            AnimationPlaces.push_back({Corner.x, Corner.y});
        }
        inherited::Paint();
    }
};
}

TEST(kPageControl, APageChangeFadesTheNewPageInWhereItWillStand)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    TkTabSheet* Next = Fixture.Sheets[2];
    Next->SetBorderWidth(4);
    auto* Box = Place<TPlacedBox>(Next, 0, 0, 10, 10);
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));

    const TRect Tab = Pages->TabRect(2);
    Click(Pages->Handle(), Tab.Left + 5, Tab.Top + 5);
    ASSERT_EQ(Pages->ActivePage(), Next);
    RECT Own, Placed;
    GetWindowRect(Pages->Handle(), &Own);
    GetWindowRect(Box->Handle(), &Placed);
    ASSERT_FALSE(Box->AnimationPlaces.empty());
    for (const TPoint& Place : Box->AnimationPlaces)
        EXPECT_EQ(Place, (TPoint{Placed.left - Own.left, Placed.top - Own.top}));
}

TEST(kPageControl, TheUnskinnedCloseButtonReportsTheTabIndexAndTheSkinnedOneThePageIndex)
{
    struct TCase {
        const char* Name;
        bool Skinned;
        int Reported;
    };
    // The first page's tab is hidden: the second page's tab is the first one shown.
    const TCase Cases[] = {{"without a skin", false, 0}, {"with a skin", true, 1}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The default manager lives only for the skinned case.
        std::unique_ptr<TPageSkin> Skin(C.Skinned ? new TPageSkin : nullptr);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Fixture.Sheets[0]->SetTabVisible(false);
        if (C.Skinned) {
            AddCloseSection(Skin->Manager);
            Command(Pages, SMC_REFRESH, Skin->Param());
            Pages->SetCloseBtnSkin("CLOSEBTN");
            ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        }
        Pages->SetShowCloseBtns(true);
        std::vector<int> Reported;
        Pages->OnCloseBtnClick = [&Reported](TComponent*, int Index, bool& CanClose, TskCloseAction&) {
            Reported.push_back(Index);
            CanClose = false;
        };
        if (C.Skinned) {
            const TPoint P = Middle(Pages->CloseBtnRect(Fixture.Sheets[1]->TabIndex()));
            Click(Pages->Handle(), P.X, P.Y);
        } else {
            Fixture.ClickClose(Fixture.Sheets[1]);
        }
        EXPECT_EQ(Reported, std::vector<int>{C.Reported});
        if (Skin)
            Command(Pages, SMC_REMOVESKIN, Skin->Param());
    }
}

TEST(kPageControl, OwnerDrawnSkinnedTabsShowWhatTheirHandlerDraws)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    const TColor Drawn = RGB(10, 20, 250);
    struct TCall {
        int Tab;
        TRect R;
        bool Active;
    };
    std::vector<TCall> Calls;
    Pages->SetHotTrack(true);
    Pages->SetOwnerDraw(true);
    Pages->OnDrawTab = [&Calls, Drawn](TCustomTabControl* Control, int Tab, const TRect& R, bool Active) {
        Calls.push_back({Tab, R, Active});
        Control->Canvas()->Brush()->SetColor(Drawn);
        Control->Canvas()->FillRect(R);
    };
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    TBitmapPtr Shown = ScreenImage(Pages->Handle());
    TBitmapPtr Printed = PrintImage(Pages->Handle());
    for (int Tab = 0; Tab < 3; ++Tab) {
        SCOPED_TRACE(Tab);
        const TPoint P = Middle(Pages->TabRect(Tab));
        EXPECT_EQ(Shown->Canvas()->Pixels(P.X, P.Y), Drawn);
        EXPECT_EQ(Printed->Canvas()->Pixels(P.X, P.Y), Drawn);
    }
    // Each tab is handed its rectangle in the control, the active one as it is drawn.
    ASSERT_FALSE(Calls.empty());
    for (const TCall& Call : Calls) {
        SCOPED_TRACE(Call.Tab);
        EXPECT_EQ(Call.R, Pages->SkinTabRect(Call.Tab, Call.Tab == 0));
        EXPECT_EQ(Call.Active, Call.Tab == 0);
    }
    // A hot tab is drawn by the handler too, as not normal.
    Calls.clear();
    MoveMouse(Pages, Middle(Pages->TabRect(2)));
    ASSERT_EQ(Pages->HotTabIndex(), 2);
    EXPECT_EQ(ShownPixel(Pages, Middle(Pages->TabRect(2))), Drawn);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].R, Pages->SkinTabRect(2, false));
    EXPECT_TRUE(Calls[0].Active);
    Command(Pages, SMC_REMOVESKIN, Skin.Param());
}

// Ctrl+Tab and Ctrl+Shift+Tab from a control on the page, and the program's own step to the
// next or the previous page while such a control has the focus, change the page as a click
// does: at once the tab left behind shows its inactive face and the new one its active face,
// and the change is told once.
TEST(kPageControl, APageChangedFromAControlOnItsPageShowsItsTabsAtOnce)
{
    struct TCase {
        const char* Name;
        std::function<void(TkPageControl*)> Change;
        int NewPage;
    };
    const TCase Cases[] = {
        {"Ctrl+Tab", [](TkPageControl*) { PressKey(VK_TAB, {VK_CONTROL}); }, 1},
        {"Ctrl+Shift+Tab",
         [](TkPageControl*) {
             PressKey(VK_TAB, {VK_CONTROL, VK_SHIFT});
         },
         2},
        {"the program's next page", [](TkPageControl* Pages) { Pages->SelectNextPage(true); }, 1},
        {"the program's previous page", [](TkPageControl* Pages) { Pages->SelectNextPage(false); }, 2},
    };
    TPageSkin Skin;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Command(Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        auto* Edit = Place<TEdit>(Fixture.Sheets[0], 10, 10, 80, 21);
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        Edit->SetFocus();
        Pump();
        int Changes = 0;
        Pages->OnChange = [&Changes](TObject*) { ++Changes; };
        C.Change(Pages);
        Pump();
        ASSERT_EQ(Pages->ActivePageIndex(), C.NewPage);
        EXPECT_EQ(Changes, 1);
        const TRect Left = Pages->TabRect(0);
        const TRect Active = Pages->TabRect(C.NewPage);
        EXPECT_EQ(ShownPixel(Pages, {Left.Left + 3, Left.Top + 3}), TPageSkin::Tab) << "the tab left behind";
        EXPECT_EQ(ShownPixel(Pages, {Active.Left + 3, Active.Top + 3}), TPageSkin::HotTab) << "the active tab";
    }
}

TEST(kPageControl, ATabUnderTheMouseThatBecomesTheActivePageShowsTheActiveLook)
{
    struct TCase {
        const char* Name;
        std::function<void(TkPageControl*)> Change;
    };
    const TCase Cases[] = {
        {"from code", [](TkPageControl* Pages) { Pages->SetActivePageIndex(1); }},
        {"by Ctrl+Tab",
         [](TkPageControl* Pages) {
             BYTE Keys[256];
             GetKeyboardState(Keys);
             const BYTE Before = Keys[VK_CONTROL];
             Keys[VK_CONTROL] = 0x80;
             SetKeyboardState(Keys);
             Pages->SetFocus();
             Pages->Perform(CM_DIALOGKEY, VK_TAB, 0);
             Keys[VK_CONTROL] = Before;
             SetKeyboardState(Keys);
         }},
    };
    TPageSkin Skin;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        const TPoint P = SkinAndRestOnTheSecondTab(Pages, Skin);
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        ASSERT_EQ(Pages->HotTabIndex(), 1);
        C.Change(Pages);
        Pump();
        ASSERT_EQ(Pages->ActivePageIndex(), 1);
        EXPECT_EQ(Pages->HotTabIndex(), -1) << "the active page is never the hot tab";
        MoveMouse(Pages, TPoint{P.X + 1, P.Y});
        EXPECT_EQ(ShownPixel(Pages, P), TPageSkin::HotTab) << "the active tab's face";
        Command(Pages, SMC_REMOVESKIN, Skin.Param());
    }
}

TEST(kPageControl, ASkinnedCloseButtonStandsOnTheFaceOfItsTab)
{
    TPageSkin Skin;
    AddClearCloseImage(Skin.Manager);
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Pages->SetHotTrack(true);
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pages->SetShowCloseBtns(true);
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    ASSERT_GE(Pages->CloseBtnIndex(), 0);
    ScreenImage(Pages->Handle());
    auto Button = [Pages](int Tab) { return Middle(Pages->CloseBtnRect(Tab)); };
    // The active tab's face is the hot colour; a hot tab's too.
    struct TStep {
        const char* Name;
        std::function<void()> Act;
        TColor First, Second;  // under the buttons of the active tab and of the second one
    };
    const TStep Steps[] = {
        {"a whole paint", [] {}, TPageSkin::HotTab, TPageSkin::Tab},
        {"the mouse on the second tab",
         [&] {
             MoveMouse(Pages, {Pages->TabRect(1).Left + 3, Button(1).Y});
         },
         TPageSkin::HotTab, TPageSkin::HotTab},
        {"the mouse on its button", [&] { MoveMouse(Pages, Button(1)); }, TPageSkin::HotTab, TPageSkin::HotTab},
        {"the mouse on the active tab's button", [&] { MoveMouse(Pages, Button(0)); }, TPageSkin::HotTab,
         TPageSkin::Tab},
        {"the mouse on the second tab again",
         [&] {
             MoveMouse(Pages, {Pages->TabRect(1).Left + 3, Button(1).Y});
         },
         TPageSkin::HotTab, TPageSkin::HotTab},
        {"the mouse gone", [&] { Pages->Perform(CM_MOUSELEAVE, 0, 0); }, TPageSkin::HotTab, TPageSkin::Tab},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        Step.Act();
        EXPECT_EQ(ShownPixel(Pages, Button(0)), Step.First);
        EXPECT_EQ(ShownPixel(Pages, Button(1)), Step.Second);
    }
    EXPECT_EQ(PrintImage(Pages->Handle())->Canvas()->Pixels(Button(0).X, Button(0).Y), TPageSkin::HotTab);
    Command(Pages, SMC_REMOVESKIN, Skin.Param());
}

TEST(kPageControl, ASkinnedCloseButtonLooksPressedOnlyWhilePressed)
{
    TPageSkin Skin;
    AddCloseSection(Skin.Manager);
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    ShowSkinnedCloseButtons(Pages, Skin);
    const TRect Active = Pages->CloseBtnRect(0);
    const TPoint Corner{Active.Left + 1, Active.Top + 1};
    const TPoint Elsewhere{Pages->TabRect(2).Left + 3, Pages->TabRect(2).Top + 3};
    const int Unpressed = LeftOfTheX(Pages, Active);
    ASSERT_GE(Unpressed, 0);
    struct TStep {
        const char* Name;
        std::function<void()> Act;
        TColor Face;
        bool Pressed;
    };
    bool SeenInHandler = false;
    int InHandler = -1;
    Pages->OnCloseBtnClick = [&](TComponent*, int, bool& CanClose, TskCloseAction&) {
        SeenInHandler = IsWindowVisible(Pages->Handle()) != 0;
        InHandler = LeftOfTheX(Pages, Active);
        CanClose = false;
    };
    const TStep Steps[] = {
        {"the mouse on the active tab's button", [&] { MoveMouse(Pages, Corner); }, CloseHot, false},
        {"the mouse on another tab", [&] { MoveMouse(Pages, Elsewhere); }, CloseNormal, false},
        {"the mouse back", [&] { MoveMouse(Pages, Corner); }, CloseHot, false},
        {"the mouse gone", [&] { Pages->Perform(CM_MOUSELEAVE, 0, 0); }, CloseNormal, false},
        {"pressed", [&] { SendMessageA(Pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Corner.X, Corner.Y)); },
         CloseHot, true},
        {"released, the close refused",
         [&] { SendMessageA(Pages->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(Corner.X, Corner.Y)); }, CloseHot, false},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        Step.Act();
        EXPECT_EQ(ShownPixel(Pages, Corner), Step.Face);
        EXPECT_EQ(LeftOfTheX(Pages, Active), Unpressed + (Step.Pressed ? 1 : 0));
    }
    // While its handler runs the button is released and the control shown.
    EXPECT_TRUE(SeenInHandler);
    EXPECT_EQ(InHandler, Unpressed);
    Command(Pages, SMC_REMOVESKIN, Skin.Param());
}

TEST(kPageControl, ASideTabsCaptionStandsInLineWithItsImageOnTheActiveTabToo)
{
    const TColor Text = RGB(250, 240, 10);
    const TColor Picture = RGB(20, 40, 230);
    for (const TTabPosition Position : {tpLeft, tpRight}) {
        SCOPED_TRACE(int(Position));
        TPageSkin Skin;
        for (const char* Name : {"TABLEFT", "TABRIGHT"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = TPageSkin::Tab;
            Data.HotColor = TPageSkin::HotTab;
            Data.FontColor[0] = Data.HotFontColor[0] = Text;
            Skin.Manager->Sections().push_back(Data);
        }
        Skin.Manager->UpdateCommonIndexes();
        TPagesOnForm Fixture(Position);
        TkPageControl* Pages = Fixture.Pages;
        auto* Images = New<TCustomImageList>(Fixture.Form);
        Images->SetSize(12, 12);
        TBitmapPtr Image(New<TBitmap>());
        Image->SetPixelFormat(pf24bit);
        Image->SetSize(12, 12);
        Image->Canvas()->Brush()->SetColor(Picture);
        Image->Canvas()->FillRect(TRect{0, 0, 12, 12});
        Images->Add(Image.get(), nullptr);
        Pages->SetImages(Images);
        Pages->Font()->SetName("Arial");
        for (TkTabSheet* Sheet : Fixture.Sheets)
            Sheet->SetCaption("Tab");
        Command(Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        TBitmapPtr Shown = ScreenImage(Pages->Handle());
        // Across the tab, the first and last columns of a colour's pixels.
        auto Across = [&Shown](const TRect& R, TColor Color) {
            std::pair<int, int> Columns{R.Right, R.Left - 1};
            for (int Y = R.Top; Y < R.Bottom; ++Y)
                for (int X = R.Left; X < R.Right; ++X)
                    if (Shown->Canvas()->Pixels(X, Y) == Color) {
                        Columns.first = std::min(Columns.first, X);
                        Columns.second = std::max(Columns.second, X);
                    }
            return Columns;
        };
        // Twice the distance of the caption's middle from the image's (whose left edge the
        // body may cover on a tab at the right).
        auto TextFromImage = [&](const TRect& Tab) {
            const auto Caption = Across(Tab, Text);
            return Caption.first + Caption.second - (2 * Across(Tab, Picture).second - (12 - 1));
        };
        const TRect ActiveTab = Pages->SkinTabRect(0, true);
        ASSERT_GT(CountColor(Shown.get(), ActiveTab, Picture), 0);
        ASSERT_GT(CountColor(Shown.get(), ActiveTab, Text), 0);
        EXPECT_EQ(TextFromImage(ActiveTab), TextFromImage(Pages->SkinTabRect(1, false)));
        Command(Pages, SMC_REMOVESKIN, Skin.Param());
    }
}

TEST(kPageControl, OnlyAReleaseOnTheSkinnedCloseButtonPressedClosesItsPage)
{
    struct TCase {
        const char* Name;
        int ReleasedOn;  // the page whose button the release hits; -1: the third tab, which has none
        int Closes;
    };
    const TCase Cases[] = {
        {"released on the button pressed", 1, 1},
        {"released on another button", 0, 0},
        {"released off the buttons", -1, 0},
    };
    TPageSkin Skin;
    AddCloseSection(Skin.Manager);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        ShowSkinnedCloseButtons(Pages, Skin);
        auto On = [Pages](int Page) {
            const TRect B = Page >= 0 ? Pages->CloseBtnRect(Page) : Pages->TabRect(2);
            return TPoint{B.Left + 1, B.Top + 1};
        };
        const int Unpressed = LeftOfTheX(Pages, Pages->CloseBtnRect(0));
        int Closes = 0;
        CountClosesRefused(Pages, Closes);
        MoveMouse(Pages, On(1));
        SendMessageA(Pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(On(1).X, On(1).Y));
        MoveMouse(Pages, On(C.ReleasedOn));
        if (C.ReleasedOn == 0) {
            EXPECT_EQ(LeftOfTheX(Pages, Pages->CloseBtnRect(0)), Unpressed) << "another button is hot, not pressed";
        }
        SendMessageA(Pages->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(On(C.ReleasedOn).X, On(C.ReleasedOn).Y));
        EXPECT_FALSE(CloseBtnPressed);
        // A release with no press before it closes nothing either.
        MoveMouse(Pages, On(1));
        SendMessageA(Pages->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(On(1).X, On(1).Y));
        EXPECT_EQ(Closes, C.Closes);
        Command(Pages, SMC_REMOVESKIN, Skin.Param());
    }
}

// A press on a skinned close button that another window's capture, a slide off the control
// or a focus change ended closes nothing at a later release and shows unpressed; the next
// click closes at once.
TEST(kPageControl, ASkinnedCloseButtonPressEndedWithoutItsReleaseClosesNothing)
{
    TPageSkin Skin;
    AddCloseSection(Skin.Manager);
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        TCloseButtonOnForm Close(Skin);
        TkPageControl* Pages = Close.Pages;
        const TRect Button = Close.Button;
        ASSERT_TRUE(BringToFront(Close.Fixture.Form->Handle()));
        const POINT Press{Button.Left + 1, Button.Top + 1};
        Second.PressAndEnd(How, Pages->Handle(), Press, {-5, 100});
        EXPECT_EQ(Close.Closes, 0);
        EXPECT_FALSE(CloseBtnPressed);
        EXPECT_EQ(LeftOfTheX(Pages, Button), Close.Unpressed);
        ClickAt(Pages->Handle(), Press);
        EXPECT_EQ(Close.Closes, 1);
        Command(Pages, SMC_REMOVESKIN, Skin.Param());
    }
}

// With the real pointer: a press on a skinned close button slid off it (into the page, or off
// the control) shows unpressed, and brought back before its release shows pressed again and
// closes at the release, as a push button does.
TEST(kPageControl, ASkinnedCloseButtonPressSlidOffAndBackClosesAtTheRelease)
{
    TPageSkin Skin;
    AddCloseSection(Skin.Manager);
    const std::pair<const char*, POINT> Offs[] = {{"into the page", {60, 100}}, {"off the control", {-5, 100}}};
    for (const auto& [Name, Off] : Offs) {
        SCOPED_TRACE(Name);
        TCloseButtonOnForm Close(Skin);
        TkPageControl* Pages = Close.Pages;
        const TRect Button = Close.Button;
        ASSERT_TRUE(BringToFront(Close.Fixture.Form->Handle()));
        const POINT On{Button.Left + 1, Button.Top + 1};
        MoveTo(Pages->Handle(), On);
        TakeThePointer();
        PressAt(Pages->Handle(), On);
        TakeThePointer();
        ASSERT_TRUE(CloseBtnPressed);
        const int Pressed = LeftOfTheX(Pages, Button);
        ASSERT_NE(Pressed, Close.Unpressed);
        MoveTo(Pages->Handle(), Off);
        TakeThePointer();
        EXPECT_EQ(LeftOfTheX(Pages, Button), Close.Unpressed);
        MoveTo(Pages->Handle(), On);
        TakeThePointer();
        EXPECT_EQ(LeftOfTheX(Pages, Button), Pressed);
        ReleaseButton();
        TakeThePointer();
        Pump();
        EXPECT_EQ(Close.Closes, 1);
        EXPECT_FALSE(CloseBtnPressed);
        RestAway();
        Command(Pages, SMC_REMOVESKIN, Skin.Param());
    }
}

TEST(kPageControl, AskedForTheirClientTheSkinnedControlAndItsSheetGiveTheirSkinnedPicture)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    TBitmapPtr Shown = ScreenImage(Pages->Handle());
    TBitmapPtr Client = PrintClientImage(Pages->Handle());
    for (int Tab = 0; Tab < 3; ++Tab) {
        SCOPED_TRACE(Tab);
        const TRect R = Pages->TabRect(Tab);
        EXPECT_EQ(Client->Canvas()->Pixels(R.Left + 3, R.Top + 3), Shown->Canvas()->Pixels(R.Left + 3, R.Top + 3));
    }
    EXPECT_EQ(PrintClientImage(Fixture.Sheets[0]->Handle())->Canvas()->Pixels(20, 20), TPageSkin::Body);
    Command(Pages, SMC_REMOVESKIN, Skin.Param());
}

namespace {
// A parent whose background is a pattern: no pixel repeats a near neighbour.
class TPatternBox : public TPlainBox {
    TARN_CLASS(TPatternBox, TPlainBox)
public:
    using TPlainBox::TPlainBox;
    TBitmap* Pattern = nullptr;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_GETBG) {
            auto* Info = TSMSkinCmd{Message}.Lent<TskBackgroundInfo>();
            if (Info) {
                Info->BgType = bgCachedImage;
                Info->Bmp = Pattern;
                Info->OffsetX = 0;
                Info->OffsetY = 0;
            }
            return;
        }
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_ISSKINNED) {
            Message.Result = 1;
            return;
        }
        inherited::WndProc(Message);
    }
};
}

TEST(kPageControl, ATransparentTabShowsWhatLiesBehindItInEveryState)
{
    TPageSkin Skin;
    for (auto& Section : Skin.Manager->Sections())
        if (Section.ClassName == "TABTOP")
            Section.Transparency = Section.HotTransparency = 100;
    TForm* Form = MakeForm(400, 300);
    auto* Box = Place<TPatternBox>(Form, 0, 0, 380, 280);
    TBitmapPtr Pattern(New<TBitmap>());
    Pattern->SetPixelFormat(pf24bit);
    Pattern->SetSize(380, 280);
    for (int Y = 0; Y < 280; ++Y)
        for (int X = 0; X < 380; ++X)
            Pattern->Canvas()->SetPixels(X, Y, RGB(X * 7 % 256, Y * 11 % 256, (X + Y) * 3 % 256));
    Box->Pattern = Pattern.get();
    auto* Pages = Place<TkPageControl>(Box, 10, 10, 300, 200);
    Pages->SetHotTrack(true);
    for (const char* Name : {"One", "Two", "Three"}) {
        auto* Sheet = New<TkTabSheet>(Form);
        Sheet->SetCaption(Name);
        Sheet->SetPageControl(Pages);
    }
    Form->Show();
    Pump();
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    ScreenImage(Pages->Handle());
    // The parent's image holds the control at its origin.
    auto Behind = [&Pattern](TPoint P) { return Pattern->Canvas()->Pixels(P.X, P.Y); };
    auto Near = [Pages](int Tab) { return TPoint{Pages->TabRect(Tab).Left + 6, Pages->TabRect(Tab).Top + 3}; };
    EXPECT_EQ(ShownPixel(Pages, Near(0)), Behind(Near(0))) << "active";
    EXPECT_EQ(ShownPixel(Pages, Near(2)), Behind(Near(2))) << "normal";
    MoveMouse(Pages, Near(2));
    ASSERT_EQ(Pages->HotTabIndex(), 2);
    EXPECT_EQ(ShownPixel(Pages, Near(2)), Behind(Near(2))) << "hot";
    Command(Pages, SMC_REMOVESKIN, Skin.Param());
    Form->Free();
}

TEST(kPageControl, ABorderedSheetPrintedDirectlyGivesWhatTheScreenShows)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    TkTabSheet* Sheet = Fixture.Sheets[0];
    const int Border = 4;
    Sheet->SetBorderWidth(Border);
    Command(Pages, SMC_REFRESH, Skin.Param());
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    ScreenImage(Pages->Handle());
    // A patterned image: a picture shifted by a pixel shows other colours.
    TCanvas* Image = Pages->SkinData()->CacheBmp->Canvas();
    for (int Y = 0; Y < Pages->Height(); ++Y)
        for (int X = 0; X < Pages->Width(); ++X)
            Image->SetPixels(X, Y, RGB(X * 7 % 256, Y * 11 % 256, (X + Y) * 3 % 256));
    TBitmapPtr Shown = ScreenImage(Sheet->Handle());

    struct TCase {
        const char* Name;
        UINT Msg;
        LPARAM Flags;
        int Inset;  // where the picture's origin lies in the window
    };
    const TCase Cases[] = {
        {"window and client", WM_PRINT, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND, 0},
        {"client alone", WM_PRINT, PRF_CLIENT | PRF_ERASEBKGND, Border},
        {"client asked for by a child", WM_PRINTCLIENT, PRF_CLIENT, Border},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBitmapPtr Printed(New<TBitmap>());
        Printed->SetPixelFormat(pf24bit);
        Printed->SetSize(Sheet->Width() - 2 * Case.Inset, Sheet->Height() - 2 * Case.Inset);
        SendMessageA(Sheet->Handle(), Case.Msg, reinterpret_cast<WPARAM>(Printed->Canvas()->Handle()), Case.Flags);
        std::string Differs;
        for (int Y = 0; Y < Printed->Height() && Differs.empty(); Y += 3)
            for (int X = 0; X < Printed->Width() && Differs.empty(); X += 3)
                if (Printed->Canvas()->Pixels(X, Y) != Shown->Canvas()->Pixels(X + Case.Inset, Y + Case.Inset))
                    Differs = std::to_string(X) + "," + std::to_string(Y);
        EXPECT_EQ(Differs, "") << "the first pixel that differs";
    }
}

// The tab under the resting pointer keeps its hot look through the whole repaints that
// follow, also after a change of the tabs (a page freed, a tab hidden, a page moved) and the
// pointer's next move: the tab under it hot, the others normal, the active one active. The
// hot tab the control keeps is always the one it shows hot, also right after the change,
// with the pointer's moves sent by hand or given for real.
TEST(kPageControl, ATabUnderTheRestingPointerKeepsItsHotLookThroughRepaintsAndChangesOfTheTabs)
{
    struct TCase {
        const char* Name;
        std::function<void(TPagesOnForm&)> Change;
    };
    const TCase Cases[] = {
        {"nothing changed", [](TPagesOnForm&) {}},
        {"the page before the hot one freed",
         [](TPagesOnForm& F) {
             F.Sheets[0]->Free();
             F.Sheets.erase(F.Sheets.begin());
         }},
        {"the hot tab hidden", [](TPagesOnForm& F) { F.Sheets[1]->SetTabVisible(false); }},
        {"the hot page moved in front", [](TPagesOnForm& F) { F.Sheets[1]->SetPageIndex(0); }},
    };
    // Every tab but the active one shows hot exactly when it is the control's hot tab, and
    // the tab under Pointer, when given, is that one.
    const auto ExpectTabsAsKept = [](TkPageControl* Pages, const TPoint* Pointer) {
        ASSERT_GE(Pages->ActivePageIndex(), 0);
        EXPECT_NE(Pages->HotTabIndex(), Pages->ActivePageIndex()) << "the active page is never the hot tab";
        for (int I = 0; I < Pages->PageCount(); ++I) {
            TTabSheet* Page = Pages->Pages(I);
            if (!Page->TabVisible())
                continue;
            SCOPED_TRACE(Page->Caption());
            const TRect Tab = Pages->TabRect(Page->TabIndex());
            const TPoint Inside{Tab.Left + 3, Tab.Top + 3};
            if (Page == Pages->ActivePage()) {
                EXPECT_EQ(ShownPixel(Pages, Inside), TPageSkin::HotTab) << "the active tab's face";
                continue;
            }
            const bool Hot = Pages->HotTabIndex() == I;
            if (Pointer) {
                EXPECT_EQ(Hot, PtInRect(Tab, *Pointer));
            }
            EXPECT_EQ(ShownPixel(Pages, Inside), Hot ? TPageSkin::HotTab : TPageSkin::Tab);
        }
    };
    TPageSkin Skin;
    for (const bool RealPointer : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(RealPointer ? "the real pointer" : "moves sent by hand");
            SCOPED_TRACE(C.Name);
            TPagesOnForm Fixture;
            TkPageControl* Pages = Fixture.Pages;
            const auto PointAt = [&](TPoint At) {
                if (RealPointer)
                    RestAt(Pages->Handle(), {At.X, At.Y});
                else
                    MoveMouse(Pages, At);
            };
            if (RealPointer)
                BringToFront(Fixture.Form->Handle());
            const TPoint P = SkinAndRestOnTheSecondTab(Pages, Skin);
            PointAt(P);
            ASSERT_TRUE(Pages->SkinData()->Skinned(true));
            ASSERT_EQ(Pages->HotTabIndex(), 1);
            C.Change(Fixture);
            Pump();
            if (RealPointer)
                TakeThePointer();
            {
                SCOPED_TRACE("right after the change");
                ExpectTabsAsKept(Pages, nullptr);
            }
            const TPoint Q{P.X + 1, P.Y};
            PointAt(Q);
            // The repaints that follow (the platform's own hot tracking asks for one) draw the
            // whole control again.
            Pump();
            ExpectTabsAsKept(Pages, &Q);
            Command(Pages, SMC_REMOVESKIN, Skin.Param());
        }
}

// Every print of the skinned page control gives what the screen shows, its tabs, close
// buttons and active sheet included: still, another sheet active, a tab hot (also under the
// real pointer), a tab held down, the control focused, disabled, right to left and on a
// mirrored form, with its tabs at each edge, as buttons and flat buttons, and with more tabs
// than fit (its scroll buttons shown). So do its form's print and PaintTo, and a fade's print.
TEST(kPageControl, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        TTabPosition Position;
        std::function<void(TPagesOnForm&)> Enter;
        bool HeldDown = false;          // the pointer's button is let go after the prints
        bool RestsOnATabFirst = false;  // the pointer rests where a tab comes before the control is made
    };
    const auto None = [](TPagesOnForm&) {};
    const TCase Cases[] = {
        {"still", tpTop, None},
        {"another sheet active", tpTop, [](TPagesOnForm& F) { F.Pages->SetActivePage(F.Sheets[1]); }},
        {"a tab hot", tpTop,
         [](TPagesOnForm& F) {
             const TRect Tab = F.Pages->TabRect(1);
             PostMessageA(F.Pages->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Tab.Left + 4, Tab.Top + 4));
             Pump();
         }},
        {"focused", tpTop, [](TPagesOnForm& F) { F.Pages->SetFocus(); }},
        {"disabled", tpTop, [](TPagesOnForm& F) { F.Pages->SetEnabled(false); }},
        {"right to left", tpTop, [](TPagesOnForm& F) { F.Pages->SetBiDiMode(bdRightToLeft); }},
        {"tabs at the bottom", tpBottom, None},
        {"tabs on the left", tpLeft, None},
        {"tabs on the right", tpRight, None},
        {"more tabs than fit", tpTop,
         [](TPagesOnForm& F) {
             for (int I = 0; I < 12; ++I) {
                 auto* Sheet = New<TNotingSheet>(F.Form);
                 Sheet->SetCaption("Sheet " + std::to_string(I));
                 Sheet->SetPageControl(F.Pages);
             }
         }},
        {"on a mirrored form", tpTop, [](TPagesOnForm& F) { skinprint::LayOutRightToLeft(F.Pages); }},
        {"buttons", tpTop, [](TPagesOnForm& F) { F.Pages->SetStyle(tsButtons); }},
        {"flat buttons", tpTop, [](TPagesOnForm& F) { F.Pages->SetStyle(tsFlatButtons); }},
        {"a tab hot under the pointer", tpTop,
         [](TPagesOnForm& F) {
             BringToFront(F.Form->Handle());
             const TRect Tab = F.Pages->TabRect(1);
             MoveTo(F.Pages->Handle(), {Tab.Left + 4, Tab.Top + 4});
             Pump();
         }},
        {"a tab held down by the pointer", tpTop,
         [](TPagesOnForm& F) {
             BringToFront(F.Form->Handle());
             const TRect Tab = F.Pages->TabRect(1);
             PressAt(F.Pages->Handle(), {Tab.Left + 4, Tab.Top + 4});
             Pump();
         },
         true},
        // Disabled, it hears of no move: the system's clock finds the pointer off it.
        {"disabled, the pointer resting on a tab as the control is shown", tpTop,
         [](TPagesOnForm& F) {
             F.Pages->SetEnabled(false);
             IdleUntil([] { return false; }, 300);
         },
         false, true},
    };
    std::string Sections;
    int Colour = 0x305070;
    for (const char* Name : {"PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT", "TABTOP",
                             "TABBOTTOM", "TABLEFT", "TABRIGHT"}) {
        Sections += std::string("[") + Name + "]\nPARENTCLASS=CONTROLLOOK\nCOLOR=" + std::to_string(Colour) +
                    "\nHOTCOLOR=" + std::to_string(Colour + 0x202020) + "\n";
        Colour += 0x081018;
    }
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        Skin.SetSections(Sections + skinprint::ScrollBarSections());
        if (C.RestsOnATabFirst) {
            TPagesOnForm Measured(C.Position);
            const TRect Tab = Measured.Pages->TabRect(1);
            MoveTo(Measured.Pages->Handle(), {Tab.Left + 4, Tab.Top + 4});
        }
        TPagesOnForm Fixture(C.Position);
        ASSERT_TRUE(Fixture.Pages->SkinData()->Skinned());
        C.Enter(Fixture);
        Pump();
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Pages) +
                      skinprint::PrintsThroughOthersDiffer(Fixture.Pages),
                  "");
        if (C.HeldDown)
            ReleaseButton();
    }
    RestAway();
}

// On a right-to-left form the skinned tabs run from the right and each caption reads as on a
// left-to-right one: the letters in their order, not mirrored; the prints show the same.
TEST(kPageControl, OnARightToLeftFormTheTabsRunFromTheRightWithTheirCaptionsReadable)
{
    constexpr TColor Letters = RGB(150, 0, 150);
    std::vector<std::vector<int>> Shown[2];
    int TabLeft[2][3] = {};
    for (int Rtl = 0; Rtl < 2; ++Rtl) {
        TPageSkin Skin;
        Skin.Manager->Sections()[1].FontColor[0] = Letters;
        Skin.Manager->Sections()[1].HotFontColor[0] = Letters;
        TForm* Form = MakeForm(340, 240);
        Form->HandleNeeded();
        if (Rtl)
            SetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE,
                              GetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        auto* Pages = Place<TkPageControl>(Form, 10, 10, 300, 200);
        for (const char* Name : {"One", "Two", "Three"}) {
            auto* Sheet = New<TkTabSheet>(Form);
            Sheet->SetCaption(Name);
            Sheet->SetPageControl(Pages);
        }
        Form->Show();
        BringToFront(Form->Handle());
        Command(Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        ASSERT_EQ((GetWindowLongPtrA(Pages->Handle(), GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0, Rtl != 0);
        const TPixels Screen = ScreenPixels(Pages->Handle(), TPrintArea::Window);
        for (int I = 0; I < 3; ++I) {
            TRect Tab = Pages->TabRect(I);
            if (Rtl)
                Tab = Rect(Screen.Width - Tab.Right, Tab.Top, Screen.Width - Tab.Left, Tab.Bottom);
            Shown[Rtl].push_back(LetterColumns(Screen, {Tab.Left, Tab.Top, Tab.Right, Tab.Bottom}, Letters));
            TabLeft[Rtl][I] = Tab.Left;
        }
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Pages), "") << (Rtl ? "right to left" : "left to right");
        Command(Pages, SMC_REMOVESKIN, Skin.Param());
        Form->Free();
    }
    for (size_t I = 0; I < Shown[0].size(); ++I) {
        ASSERT_FALSE(Shown[0][I].empty()) << "tab " << I << " shows its caption";
        EXPECT_EQ(Shown[1][I], Shown[0][I]) << "tab " << I << "'s caption reads as left to right";
    }
    EXPECT_LT(TabLeft[0][0], TabLeft[0][1]);
    EXPECT_GT(TabLeft[1][0], TabLeft[1][1]) << "right to left, the later tab stands farther left";
}

namespace {
// A control with a window of its own whose painting ends in the caller's code.
class TPaintingBox : public TPlainBox {
    TARN_CLASS(TPaintingBox, TPlainBox)
public:
    using TPlainBox::TPlainBox;
    std::function<void()> OnPainted;

protected:
    void Paint() override
    {
        inherited::Paint();
        if (OnPainted)
            OnPainted();
    }
};
}  // namespace

// The close handler, the page change's events and the paint of a control on a page faded in
// are the caller's code: one that frees the page control (its form's doing, say) leaves the
// control's own work after it undone, with or without a skin, and an animated change leaves
// no picture of the control behind.
TEST(kPageControl, AHandlerThatFreesThePageControlEndsItsWorkWithoutIt)
{
    enum TFreedBy : uint8_t {
        ByPlainClose,
        BySkinnedClose,
        ByPageChange,
        BySkinnedPageChange,
        BySkinnedChanging,
        ByNewPagesPaint,
        ByNewPagesPrint,
        ByNewPagesPrintFreeingTheForm
    };
    const std::pair<const char*, TFreedBy> Cases[] = {{"the plain close button", ByPlainClose},
                                                      {"the skinned close button", BySkinnedClose},
                                                      {"the page change", ByPageChange},
                                                      {"the skinned page change", BySkinnedPageChange},
                                                      {"the skinned page change asked for", BySkinnedChanging},
                                                      {"a paint on the page faded in", ByNewPagesPaint},
                                                      {"a paint on the page as the fade prints it", ByNewPagesPrint},
                                                      {"a paint on the page as the fade prints it, freeing the form",
                                                       ByNewPagesPrintFreeingTheForm}};
    for (const auto& [Name, FreedBy] : Cases) {
        SCOPED_TRACE(Name);
        const bool Skinned = FreedBy == BySkinnedClose || FreedBy == BySkinnedPageChange ||
                             FreedBy == BySkinnedChanging || FreedBy >= ByNewPagesPaint;
        std::unique_ptr<TPageSkin> Skin(Skinned ? new TPageSkin : nullptr);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        HWND Wnd = Pages->Handle();
        ShowCloseButtons(Pages, Skin.get());
        ASSERT_EQ(Pages->SkinData()->Skinned(true), Skinned);
        const TRect Tab = Pages->TabRect(1);
        const TPoint At = FreedBy == ByPlainClose
                              ? TPoint{Fixture.Sheets[1]->CloseBtn->Left() + 7, Fixture.Sheets[1]->CloseBtn->Top() + 7}
                          : FreedBy == BySkinnedClose
                              ? TPoint{Pages->CloseBtnRect(1).Left + 1, Pages->CloseBtnRect(1).Top + 1}
                              : TPoint{Tab.Left + 3, Tab.Top + 3};
        {
            TFreedMemoryWatch Watch;
            if (FreedBy == ByPlainClose || FreedBy == BySkinnedClose)
                Pages->OnCloseBtnClick = FreeingHandler(Pages);
            else if (FreedBy == BySkinnedChanging)
                Pages->OnChanging = FreeingHandler(Pages);
            else if (FreedBy == ByNewPagesPaint)
                // Not while the fade prints the page: at the repaint once it is there.
                Place<TPaintingBox>(Fixture.Sheets[1], 10, 10, 40, 20)->OnPainted = [&Pages] {
                    if (!FormAnimationRunning)
                        FreeAndNil(Pages);
                };
            else if (FreedBy == ByNewPagesPrint)
                Place<TPaintingBox>(Fixture.Sheets[1], 10, 10, 40, 20)->OnPainted = [&Pages] {
                    if (FormAnimationRunning)
                        FreeAndNil(Pages);
                };
            else if (FreedBy == ByNewPagesPrintFreeingTheForm)
                Place<TPaintingBox>(Fixture.Sheets[1], 10, 10, 40, 20)->OnPainted = [&Pages, &Fixture] {
                    if (FormAnimationRunning && Pages) {
                        Pages = nullptr;
                        FreeAndNil(Fixture.Form);
                    }
                };
            else
                Pages->OnChange = FreeingHandler(Pages);
            MoveMouse(Pages, At);
            Click(Wnd, At.X, At.Y);
            Pump();
        }
        EXPECT_EQ(Pages, nullptr);
        EXPECT_EQ(AnimationWindow, nullptr);
        EXPECT_EQ(AnimationSnapshot, nullptr);
    }
}

// Closing the active page, freed or its tab hidden, shows the page after it while the closed
// page goes (the first page when the last one goes, and then the skinned control the page
// before it): that page's OnShow is the caller's code, and one that frees the control, or its
// form, is the last the control hears of the close, with or without a skin, whether the freed
// memory is spoiled or kept as it was.
TEST(kPageControl, AControlFreedByTheNextPagesShowAtAPageClosedIsNotUsedAfterwards)
{
    for (const bool Skinned : {false, true})
        for (const bool Last : {false, true})
            for (const bool FreesTheForm : {false, true})
                for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents})
                    for (const TskCloseAction Action : {acaFree, acaHide}) {
                        SCOPED_TRACE(testing::Message() << (Skinned ? "skinned" : "plain")
                                                        << (Last ? ", the last page closed" : ", the first page closed")
                                                        << (FreesTheForm ? ", the form freed" : ", the control freed")
                                                        << (Mode == fmPoison ? ", spoiled" : ", kept")
                                                        << (Action == acaFree ? ", freed" : ", hidden"));
                        // The default manager lives only for the skinned case.
                        std::unique_ptr<TPageSkin> Skin(Skinned ? new TPageSkin : nullptr);
                        TPagesOnForm Fixture;
                        TkPageControl* Pages = Fixture.Pages;
                        const HWND Wnd = Pages->Handle();
                        ShowCloseButtons(Pages, Skin.get());
                        ASSERT_EQ(Pages->SkinData()->Skinned(true), Skinned);
                        const int Closed = Last ? 2 : 0;
                        if (Last) {
                            Fixture.Sheets[2]->SetUseCloseBtn(true);
                            Pages->SetActivePageIndex(2);
                            Pump();
                        }
                        ASSERT_EQ(Pages->ActivePage(), Fixture.Sheets[size_t(Closed)]);
                        const TPoint At =
                            Skinned ? TPoint{Pages->CloseBtnRect(Closed).Left + 1, Pages->CloseBtnRect(Closed).Top + 1}
                                    : TPoint{Fixture.Sheets[size_t(Closed)]->CloseBtn->Left() + 7,
                                             Fixture.Sheets[size_t(Closed)]->CloseBtn->Top() + 7};
                        int Closes = 0;
                        Pages->OnCloseBtnClick = [&Closes, Action](TComponent*, int, bool&, TskCloseAction& Chosen) {
                            ++Closes;
                            Chosen = Action;
                        };
                        // The page shown last: the skinned control goes on from the first to the one
                        // before the closed last page.
                        TkTabSheet* Shown = Fixture.Sheets[!Last || Skinned ? 1 : 0];
                        {
                            TFreedMemoryWatch Watch(Mode);
                            if (FreesTheForm)
                                Shown->OnShow = FreeingHandler(Pages, Fixture.Form);
                            else
                                Shown->OnShow = FreeingHandler(Pages);
                            MoveMouse(Pages, At);
                            Click(Wnd, At.X, At.Y);
                            Pump();
                        }
                        EXPECT_EQ(Closes, 1);
                        EXPECT_EQ(Pages, nullptr);
                        EXPECT_EQ(Fixture.Form == nullptr, FreesTheForm);
                    }
}

// Closing a page that is not the active one may take a row of tabs away, and the active page,
// grown, runs its OnResize: one that shows another page leaves the close to show the active
// page again, whose OnShow is the caller's code too. One that frees the control, or its form,
// is the last the control hears of the close, with or without a skin, whether the freed memory
// is spoiled or kept as it was.
TEST(kPageControl, AControlFreedAsTheActivePageShowsAgainAfterAnotherPageClosedIsNotUsedAfterwards)
{
    for (const bool Skinned : {false, true})
        for (const bool FreesTheForm : {false, true})
            for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
                SCOPED_TRACE(testing::Message() << (Skinned ? "skinned" : "plain")
                                                << (FreesTheForm ? ", the form freed" : ", the control freed")
                                                << (Mode == fmPoison ? ", spoiled" : ", kept"));
                std::unique_ptr<TPageSkin> Skin(Skinned ? new TPageSkin : nullptr);
                TPagesOnForm Fixture;
                TkPageControl* Pages = Fixture.Pages;
                TkTabSheet* Active = Fixture.Sheets[0];
                Pages->SetMultiLine(true);
                ShowCloseButtons(Pages, Skin.get());
                // Narrow enough for two rows of the three tabs, and one of two.
                for (int Width = 300; Width > 60 && Pages->RowCount() < 2; Width -= 4)
                    Pages->SetWidth(Width);
                Pump();
                ASSERT_EQ(Pages->RowCount(), 2);
                ASSERT_EQ(Pages->ActivePage(), Active);
                const TPoint At =
                    Skinned ? TPoint{Pages->CloseBtnRect(1).Left + 3, Pages->CloseBtnRect(1).Top + 3}
                            : TPoint{Fixture.Sheets[1]->CloseBtn->Left() + 7, Fixture.Sheets[1]->CloseBtn->Top() + 7};
                int Resizes = 0;
                int Calls = 0;
                BringToFront(Fixture.Form->Handle());
                {
                    TFreedMemoryWatch Watch(Mode);
                    Active->OnResize = [&Resizes, &Pages, &Fixture](TObject*) {
                        if (Resizes++ == 0)
                            Pages->SetActivePage(Fixture.Sheets[2]);
                    };
                    Active->OnShow = CountedFreeingHandler(Calls, Pages, Fixture.Form, FreesTheForm);
                    ClickAt(Pages->Handle(), {At.X, At.Y});
                    Pump();
                }
                EXPECT_EQ(Resizes, 1);
                EXPECT_EQ(Calls, 1);
                EXPECT_EQ(Pages, nullptr);
                EXPECT_EQ(Fixture.Form == nullptr, FreesTheForm);
            }
}

// OnDrawTab is the caller's code: one that frees the skinned control, or its form, while a
// tab is painted (the whole control with its inactive tabs, or the tab the pointer comes
// to) is the last the control hears of that paint, and neither is touched afterwards.
TEST(kPageControl, OwnerDrawnSkinnedTabsFreedByTheirDrawingHandlerAreNotUsedAfterwards)
{
    enum TStep : uint8_t { WholePaint, HotTab, Print };
    struct TCase {
        const char* Name;
        TStep Step;
        bool FreesTheForm;
    };
    const TCase Cases[] = {
        {"a whole paint frees the control", WholePaint, false},
        {"a whole paint frees the form", WholePaint, true},
        {"the hot tab frees the control", HotTab, false},
        {"a print frees the control", Print, false},
    };
    TPageSkin Skin;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Pages->SetHotTrack(true);
        Pages->SetOwnerDraw(true);
        Pages->OnDrawTab = [](auto&&...) {};
        Command(Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        Pump();
        const HWND Wnd = Pages->Handle();
        const TPoint Hot = Middle(Pages->TabRect(2));
        Pages->SkinData()->BGChanged = true;
        int Handled = 0;
        {
            TFreedMemoryWatch Watch;
            if (C.FreesTheForm)
                Pages->OnDrawTab = [&Handled, &Fixture](auto&&...) {
                    ++Handled;
                    FreeAndNil(Fixture.Form);
                };
            else
                Pages->OnDrawTab = [&Handled, &Pages](auto&&...) {
                    ++Handled;
                    FreeAndNil(Pages);
                };
            if (C.Step == WholePaint)
                RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
            else if (C.Step == HotTab)
                SendMessageA(Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(Hot.X, Hot.Y));
            else
                PrintImage(Wnd);
            Pump();
        }
        EXPECT_EQ(Handled, 1);
        EXPECT_EQ(C.FreesTheForm ? static_cast<void*>(Fixture.Form) : Pages, nullptr);
    }
}

// A refresh of the skin and its removal repaint the shown sheet, and the control's paint once
// its parent has painted redraws it with its children: the OnPaint of a control on the sheet
// is the caller's code, and one that frees the sheet, the page control or the form is the
// last either hears of that step, whether the freed memory is spoiled or kept.
TEST(kPageControl, ASkinnedSheetOrItsControlFreedByAPaintOnTheSheetIsNotUsedAfterwards)
{
    enum TStep : uint8_t { Refresh, ParentPainted, Removal };
    enum TFreed : uint8_t { TheSheet, TheControl, TheForm };
    const std::pair<TStep, const char*> Steps[] = {{Refresh, "a refresh"},
                                                   {ParentPainted, "the parent painted"},
                                                   {Removal, "the skin removed"}};
    const std::pair<TFreed, const char*> Freed[] = {{TheSheet, "the sheet freed"},
                                                    {TheControl, "the control freed"},
                                                    {TheForm, "the form freed"}};
    TPageSkin Skin;
    for (const auto& [Step, StepName] : Steps)
        for (const auto& [What, FreedName] : Freed)
            for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents}) {
                SCOPED_TRACE(testing::Message()
                             << StepName << ", " << FreedName << (Mode == fmPoison ? ", spoiled" : ", kept"));
                TPagesOnForm Fixture;
                TkPageControl* Pages = Fixture.Pages;
                TNotingSheet*& Sheet = Fixture.Sheets[0];
                Command(Pages, SMC_REFRESH, Skin.Param());
                Pump();
                ASSERT_TRUE(Pages->SkinData()->Skinned(true));
                ASSERT_EQ(Pages->ActivePage(), Sheet);
                auto* Painted = Place<TPaintBox>(Sheet, 10, 10, 40, 20);
                Pump();
                int Handled = 0;
                {
                    TFreedMemoryWatch Watch(Mode);
                    Painted->OnPaint = [&Handled, &Sheet, &Pages, &Fixture, What](auto&&...) {
                        ++Handled;
                        if (What == TheSheet)
                            FreeAndNil(Sheet);
                        else if (What == TheControl)
                            FreeAndNil(Pages);
                        else
                            FreeAndNil(Fixture.Form);
                    };
                    if (Step == Refresh) {
                        Command(Pages, SMC_REFRESH, Skin.Param());
                    } else if (Step == ParentPainted) {
                        Pages->SkinData()->Updating = true;
                        Command(Pages, SMC_PARENTPAINTED, Skin.Param());
                    } else {
                        Command(Pages, SMC_REMOVESKIN, Skin.Param());
                    }
                    Pump();
                }
                EXPECT_EQ(Handled, 1);
                if (What == TheSheet) {
                    EXPECT_EQ(Sheet, nullptr);
                } else if (What == TheControl) {
                    EXPECT_EQ(Pages, nullptr);
                }
            }
}

// A skinned control's close buttons take a section given while they show, and the skin's
// close image when it is taken away.
TEST(kPageControl, ACloseButtonSectionChangedWhileShownTakesEffectAtOnce)
{
    TPageSkin Skin;
    AddCloseSection(Skin.Manager);
    AddClearCloseImage(Skin.Manager);
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pages->SetShowCloseBtns(true);
    Pump();
    const int ImageIndex = Pages->CloseBtnIndex();
    EXPECT_GE(ImageIndex, 0);
    Pages->SetCloseBtnSkin("CLOSEBTN");
    Pump();
    EXPECT_EQ(Pages->CloseBtnIndex(), Skin.Manager->GetSkinIndex("CLOSEBTN"));
    const TRect B = Pages->CloseBtnRect(1);
    EXPECT_EQ(ShownPixel(Pages, TPoint{B.Left + 1, B.Bottom - 2}), CloseNormal);
    Pages->SetCloseBtnSkin("");
    Pump();
    EXPECT_EQ(Pages->CloseBtnIndex(), ImageIndex);
    Command(Pages, SMC_REMOVESKIN, Skin.Param());
}

// Without a skin each close button stands on its own tab after every change of the tabs,
// and only a tab shown of a page that wants one has it.
TEST(kPageControl, PlainCloseButtonsFollowTheirTabsThroughEveryChange)
{
    const std::pair<const char*, std::function<void(TPagesOnForm&)>> Changes[] = {
        {"caption longer", [](TPagesOnForm& F) { F.Sheets[0]->SetCaption("A much longer caption"); }},
        {"first tab hidden", [](TPagesOnForm& F) { F.Sheets[0]->SetTabVisible(false); }},
        {"first page freed",
         [](TPagesOnForm& F) {
             F.Sheets[0]->Free();
             F.Sheets.erase(F.Sheets.begin());
         }},
        {"page moved", [](TPagesOnForm& F) { F.Sheets[1]->SetPageIndex(0); }},
        {"new page in front",
         [](TPagesOnForm& F) {
             auto* S = New<TkTabSheet>(F.Form);
             S->SetCaption("New");
             S->SetPageControl(F.Pages);
             S->SetPageIndex(0);
         }},
        {"tab position", [](TPagesOnForm& F) { F.Pages->SetTabPosition(tpBottom); }},
        {"tabs scrolled",
         [](TPagesOnForm& F) {
             F.Pages->SetWidth(100);
             Pump();
             const int Before = F.Pages->TabRect(1).Left;
             SendMessageA(F.Pages->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), 0);
             ASSERT_LT(F.Pages->TabRect(1).Left, Before);
         }},
        {"resized narrow multiline",
         [](TPagesOnForm& F) {
             F.Pages->SetMultiLine(true);
             F.Pages->SetWidth(90);
         }},
        {"a tab of the outer row chosen",
         [](TPagesOnForm& F) {
             F.Pages->SetMultiLine(true);
             F.Pages->SetWidth(110);
             Pump();
             int Outer = 0;
             for (int I = 1; I < F.Pages->PageCount(); ++I)
                 if (F.Pages->TabRect(I).Top < F.Pages->TabRect(Outer).Top)
                     Outer = I;
             ASSERT_LT(F.Pages->TabRect(Outer).Top, F.Pages->TabRect(F.Pages->ActivePage()->TabIndex()).Top);
             const TRect R = F.Pages->TabRect(Outer);
             Click(F.Pages->Handle(), R.Left + 3, R.Top + 3);
             ASSERT_EQ(F.Pages->ActivePageIndex(), Outer);
         }},
        {"use close off", [](TPagesOnForm& F) { F.Sheets[0]->SetUseCloseBtn(false); }},
    };
    for (const auto& [Name, Change] : Changes) {
        SCOPED_TRACE(Name);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Pages->SetShowCloseBtns(true);
        Pump();
        Change(Fixture);
        Pump();
        for (int I = 0; I < Pages->PageCount(); ++I) {
            auto* Sheet = static_cast<TkTabSheet*>(Pages->Pages(I));
            SCOPED_TRACE(Sheet->Caption());
            if (!Sheet->TabVisible() || !Sheet->UseCloseBtn()) {
                EXPECT_TRUE(!Sheet->CloseBtn || !Sheet->CloseBtn->Visible());
                continue;
            }
            ASSERT_NE(Sheet->CloseBtn, nullptr);
            const TRect Tab = Pages->TabRect(Sheet->TabIndex());
            EXPECT_TRUE(Sheet->CloseBtn->Visible());
            EXPECT_EQ(Sheet->CloseBtn->Left(), Tab.Right - 15 - 1);
            EXPECT_EQ(Sheet->CloseBtn->Top(), Tab.Top + 1);
        }
    }
}

// A quick second click on a close button, which the system gives as a double click, is a
// click of its own, with or without a skin.
TEST(kPageControl, AQuickSecondClickOnACloseButtonClicksItAgain)
{
    for (const bool Skinned : {false, true}) {
        SCOPED_TRACE(Skinned);
        std::unique_ptr<TPageSkin> Skin(Skinned ? new TPageSkin : nullptr);
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        ShowCloseButtons(Pages, Skin.get());
        int Closes = 0;
        CountClosesRefused(Pages, Closes);
        const TRect B = Skin ? Pages->CloseBtnRect(1) : Fixture.Sheets[1]->CloseBtn->BoundsRect();
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        DoubleClickAt(Pages->Handle(), {B.Left + B.Width() / 2, B.Top + B.Height() / 2});
        PumpWhatWaits();
        EXPECT_EQ(Closes, 2);
        EXPECT_EQ(Pages->ActivePageIndex(), 0);
        EXPECT_FALSE(CloseBtnPressed);
        RestAway();
        if (Skin)
            Command(Pages, SMC_REMOVESKIN, Skin->Param());
    }
}

// A skinned sheet prints, and paints to a DC, what the screen shows of it: its border, its
// image and the controls on it, in every layout; the page control's prints show them too.
TEST(kPageControl, ASkinnedSheetPrintsItsBorderAndItsControlsAsShown)
{
    struct TCase {
        const char* Name;
        int Border;
        bool Child;
        std::function<void(TPagesOnForm&)> Enter;
    };
    const auto None = [](TPagesOnForm&) {};
    const TCase Cases[] = {
        {"plain", 0, false, None},
        {"bordered", 4, false, None},
        {"with a control", 0, true, None},
        {"bordered with a control", 4, true, None},
        {"bordered with a control, right to left", 4, true,
         [](TPagesOnForm& F) { F.Pages->SetBiDiMode(bdRightToLeft); }},
        {"bordered with a control on a mirrored form", 4, true,
         [](TPagesOnForm& F) { LayOutWindowRightToLeft(F.Form->Handle()); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPageSkin Skin;
        TPagesOnForm F;
        TkTabSheet* Sheet = F.Sheets[0];
        Sheet->SetBorderWidth(C.Border);
        if (C.Child)
            Place<TEdit>(Sheet, 10, 10, 80, 22);
        Command(F.Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(F.Pages->SkinData()->Skinned(true));
        C.Enter(F);
        Pump();
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Sheet), "");
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(F.Pages), "") << "the page control";
        // Its client alone, with the control on it, as the screen shows it inside the border.
        TBitmapPtr Shown = ScreenImage(Sheet->Handle());
        const TRect Client = GetClientRectInWindow(Sheet->Handle());
        TBitmapPtr Printed(CreateBmp24(Client.Width(), Client.Height()));
        SendMessageA(Sheet->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Printed->Canvas()->Handle()),
                     PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        int Differ = 0;
        for (int Y = 0; Y < Client.Height(); ++Y)
            for (int X = 0; X < Client.Width(); ++X)
                Differ += Printed->Canvas()->Pixels(X, Y) != Shown->Canvas()->Pixels(X + Client.Left, Y + Client.Top);
        EXPECT_EQ(Differ, 0) << "client alone";
    }
}

// Without a skin, with the themed controls the program's manifest asks for: the tabs print as
// the screen shows them, themed, in every state, with and without close buttons (a close
// button draws its theme's part, which must leave the control's own theme alone), and a
// repaint shows what the screen showed before it.
TEST(kPageControl, APlainControlPrintsItsThemedTabsAsTheScreenShowsThem)
{
    struct TCase {
        const char* Name;
        TTabPosition Position;
        std::function<void(TPagesOnForm&)> Enter;
    };
    const auto None = [](TPagesOnForm&) {};
    const TCase Cases[] = {
        {"first sheet active", tpTop, None},
        {"another sheet active", tpTop, [](TPagesOnForm& F) { F.Pages->SetActivePage(F.Sheets[1]); }},
        {"a tab hot under the pointer", tpTop,
         [](TPagesOnForm& F) {
             F.Pages->SetHotTrack(true);
             Pump();
             const TRect Tab = F.Pages->TabRect(1);
             RestOn(F.Pages, {Tab.Left + 4, Tab.Top + 4});
         }},
        {"focused by the keyboard", tpTop,
         [](TPagesOnForm& F) {
             F.Pages->SetFocus();
             PressKey(VK_RIGHT);
         }},
        {"disabled", tpTop, [](TPagesOnForm& F) { F.Pages->SetEnabled(false); }},
        {"right to left", tpTop, [](TPagesOnForm& F) { skinprint::LayOutRightToLeft(F.Pages); }},
        {"tabs at the bottom", tpBottom, None},
    };
    for (const bool CloseButtons : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(C.Name) + (CloseButtons ? ", close buttons" : ""));
            TVersionSixControls VersionSix;
            ASSERT_TRUE(VersionSix.InUse());
            RestAway();
            TPagesOnForm Fixture(C.Position);
            BringToFront(Fixture.Form->Handle());
            Fixture.Pages->SetShowCloseBtns(CloseButtons);
            C.Enter(Fixture);
            Pump();
            ASSERT_NE(GetWindowTheme(Fixture.Pages->Handle()), nullptr);
            const TPixels Shown = ScreenPixels(Fixture.Pages->Handle(), TPrintArea::Window);
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(Fixture.Pages), "");
            Fixture.Pages->Invalidate();
            Fixture.Pages->Update();
            EXPECT_EQ(PixelsDiffer(Shown, ScreenPixels(Fixture.Pages->Handle(), TPrintArea::Window)), "")
                << "repainted";
        }
    RestAway();
}

namespace {
// A form that notes each control it is asked to adapt.
class TAdaptingForm : public TForm {
    TARN_CLASS(TAdaptingForm, TForm)
public:
    using TForm::TForm;
    std::vector<intptr_t> Adapted;

protected:
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == SM_SKINCMD && SkinCommandOf(Message.WParam) == SMC_ADAPTCONTROL)
            Adapted.push_back(Message.LParam);
        inherited::WndProc(Message);
    }
};
}

// With the rule for controls of other libraries, each page added to the skinned control
// asks the form's adapter for its controls once; without the rule, never.
TEST(kPageControl, APageAddedWhileSkinnedIsAdaptedOnlyUnderTheRuleForOtherLibraries)
{
    for (const bool ThirdParty : {true, false}) {
        SCOPED_TRACE(ThirdParty ? "with the rule" : "without the rule");
        TPageSkin Skin;
        Skin.Manager->SetSkinningRules(ThirdParty ? TskSkinningRules{srStdForms, srThirdParty}
                                                  : TskSkinningRules{srStdForms});
        auto* Form = MakeForm<TAdaptingForm>(340, 240);
        auto* Pages = Place<TkPageControl>(Form, 10, 10, 300, 200);
        auto AddSheet = [&](const char* Caption) {
            auto* Sheet = New<TkTabSheet>(Form);
            Sheet->SetCaption(Caption);
            Sheet->SetPageControl(Pages);
            Pump();
        };
        AddSheet("One");
        Form->Show();
        Command(Pages, SMC_REFRESH, Skin.Param());
        Pump();
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        auto AdaptedPages = [&] {
            return std::count(Form->Adapted.begin(), Form->Adapted.end(), reinterpret_cast<intptr_t>(Pages));
        };
        const auto Before = AdaptedPages();
        AddSheet("Two");
        EXPECT_EQ(AdaptedPages() - Before, ThirdParty ? 1 : 0);
        AddSheet("Three");
        EXPECT_EQ(AdaptedPages() - Before, ThirdParty ? 2 : 0);
        Form->Free();
    }
}

// The scroller's right button, clicked by the real pointer until it steps no more, brings
// the last tab into view one tab a click, also past a page whose tab is hidden.
TEST(kPageControl, TheTabScrollerReachesTheLastTabPastAHiddenOne)
{
    for (const bool HideFirst : {false, true}) {
        SCOPED_TRACE(HideFirst ? "the first page's tab hidden" : "every tab shown");
        TPageSkin Skin;
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        for (const char* Name : {"Four", "Five", "Six", "Seven", "Eight"}) {
            auto* Sheet = New<TkTabSheet>(Fixture.Form);
            Sheet->SetCaption(Name);
            Sheet->SetPageControl(Pages);
        }
        Pages->Pages(0)->SetTabVisible(!HideFirst);
        Command(Pages, SMC_REFRESH, Skin.Param());
        Pages->SetWidth(160);
        ScreenImage(Pages->Handle());
        ASSERT_NE(Pages->TabScroller(), nullptr);
        // The platform leaves a tab scrolled out of view without a rectangle.
        auto FirstShown = [Pages] {
            int Tab = 0;
            while (Tab < Pages->VisibleTabCount() && Pages->TabRect(Tab).Right <= 0)
                ++Tab;
            return Tab;
        };
        EXPECT_EQ(Pages->TabScroller()->Position(), FirstShown());
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        for (int Click = 0; Click < Pages->VisibleTabCount(); ++Click) {
            TkUpDown* Scroller = Pages->TabScroller();
            ClickAt(Scroller->Handle(), {Scroller->Width() * 3 / 4, Scroller->Height() / 2});
            Pump();
            EXPECT_EQ(Pages->TabScroller()->Position(), FirstShown());
        }
        const int Last = Pages->VisibleTabCount() - 1;
        EXPECT_LE(Pages->TabRect(Last).Right, Pages->Width() - Pages->TabScroller()->Width()) << "the last tab shown";
        RestAway();
    }
}

// A window made again, at once or as the control shows again, comes with the common control's
// own arrows for tabs that do not fit: the skinned control shows its own scroller alone, at its
// right edge, and prints as the screen shows it.
TEST(kPageControl, AWindowMadeAgainShowsTheSkinsTabScrollerAlone)
{
    struct TCase {
        const char* Name;
        std::function<void(TkPageControl*)> MakeAgain;
    };
    const TCase Cases[] = {
        {"made again",
         [](TkPageControl* Pages) {
             TFocusEventLog Log(Pages);
             RecreateWindow(Pages, false, Log);
         }},
        {"made again as it shows again",
         [](TkPageControl* Pages) {
             DropWindow(Pages);
             ShowAgain(Pages);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPageSkin Skin;
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        for (const char* Name : {"Four", "Five", "Six", "Seven", "Eight"}) {
            auto* Sheet = New<TkTabSheet>(Fixture.Form);
            Sheet->SetCaption(Name);
            Sheet->SetPageControl(Pages);
        }
        Command(Pages, SMC_REFRESH, Skin.Param());
        Pages->SetWidth(160);
        ScreenImage(Pages->Handle());
        ASSERT_NE(Pages->TabScroller(), nullptr);
        C.MakeAgain(Pages);
        ScreenImage(Pages->Handle());
        TkUpDown* Scroller = Pages->TabScroller();
        ASSERT_NE(Scroller, nullptr);
        EXPECT_TRUE(Scroller->Visible());
        EXPECT_EQ(Scroller->Left() + Scroller->Width(), Pages->Width());
        int PlatformArrows = 0;
        for (HWND Child = GetWindow(Pages->Handle(), GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT)) {
            char Class[64] = {};
            GetClassNameA(Child, Class, sizeof(Class));
            PlatformArrows += IsWindowVisible(Child) && std::string(Class) == UPDOWN_CLASSA ? 1 : 0;
        }
        EXPECT_EQ(PlatformArrows, 0);
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Pages), "");
    }
}

// The active page closed by its close button, freed or its tab hidden: the page that took
// its place shows, and on the skinned control the last page when the last one was closed; a
// page closed beside the active one leaves that one active. A page whose tab went shows no
// more.
TEST(kPageControl, ClosingTheActivePageShowsTheOneThatTookItsPlace)
{
    struct TCase {
        const char* Name;
        bool Skinned;
        int Active;
        int Closed;
        const char* Shown;
        TskCloseAction Action = acaFree;
    };
    const TCase Cases[] = {
        {"plain, the middle page", false, 1, 1, "Three"},
        {"plain, the last page", false, 2, 2, "One"},
        {"plain, a page beside the active one", false, 2, 1, "Three"},
        {"skinned, the middle page", true, 1, 1, "Three"},
        {"skinned, the last page", true, 2, 2, "Two"},
        {"skinned, a page beside the active one", true, 2, 1, "Three"},
        {"plain, the first page hidden", false, 0, 0, "Two", acaHide},
        {"plain, the middle page hidden", false, 1, 1, "Three", acaHide},
        {"plain, the last page hidden", false, 2, 2, "One", acaHide},
        {"plain, a page beside the active one hidden", false, 2, 1, "Three", acaHide},
        {"skinned, the first page hidden", true, 0, 0, "Two", acaHide},
        {"skinned, the middle page hidden", true, 1, 1, "Three", acaHide},
        {"skinned, the last page hidden", true, 2, 2, "Two", acaHide},
        {"skinned, a page beside the active one hidden", true, 2, 1, "Three", acaHide},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::optional<TPageSkin> Skin;
        if (C.Skinned) {
            Skin.emplace();
            AddCloseSection(Skin->Manager);
        }
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Fixture.Sheets[2]->SetUseCloseBtn(true);
        if (C.Skinned) {
            ShowSkinnedCloseButtons(Pages, *Skin);
        } else {
            Pages->SetShowCloseBtns(true);
        }
        Pages->OnCloseBtnClick = [&C](TComponent*, int, bool&, TskCloseAction& Action) { Action = C.Action; };
        Pages->SetActivePageIndex(C.Active);
        Pump();
        TkTabSheet* Closed = Fixture.Sheets[size_t(C.Closed)];
        if (C.Skinned) {
            const TPoint P = Middle(Pages->CloseBtnRect(Closed->TabIndex()));
            SendMessageA(Pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(P.X, P.Y));
            SendMessageA(Pages->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
        } else {
            Fixture.ClickClose(Closed);
        }
        Pump();
        ASSERT_EQ(Pages->PageCount(), C.Action == acaFree ? 2 : 3);
        ASSERT_NE(Pages->ActivePage(), nullptr);
        EXPECT_EQ(Pages->ActivePage()->Caption(), C.Shown);
        EXPECT_EQ(Pages->TabIndex(), Pages->ActivePage()->TabIndex());
        if (C.Action == acaHide) {
            EXPECT_FALSE(Closed->TabVisible());
            EXPECT_FALSE(IsWindowVisible(Closed->Handle()));
        }
    }
}

// The control's font changed while it shows: every tab, the inactive ones in its image too,
// shows its caption as on a control made with that font, and prints as shown.
TEST(kPageControl, AFontChangedWhileShownShowsOnEveryTab)
{
    struct TCase {
        const char* Name;
        std::function<void(TFont*)> Change;
    };
    const TCase Cases[] = {
        {"larger", [](TFont* Font) { Font->SetSize(14); }},
        {"italic", [](TFont* Font) { Font->SetStyle({fsItalic}); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<TBitmapPtr> Shown;
        for (const bool WhileShown : {false, true}) {
            TPageSkin Skin;
            for (int I = 0; I < 2; ++I)
                Skin.Manager->Sections()[size_t(I)].FontColor[0] = RGB(250, 240, 10);
            TPagesOnForm Fixture;
            TkPageControl* Pages = Fixture.Pages;
            Pages->Font()->SetName("Arial");
            if (!WhileShown)
                C.Change(Pages->Font());
            Command(Pages, SMC_REFRESH, Skin.Param());
            ScreenImage(Pages->Handle());
            if (WhileShown)
                C.Change(Pages->Font());
            Pump();
            Shown.push_back(ScreenImage(Pages->Handle()));
            EXPECT_EQ(skinprint::PrintsDifferFromScreen(Pages), "") << WhileShown;
        }
        EXPECT_TRUE(SamePixels(Shown[0].get(), Shown[1].get()));
    }
}

namespace {
// The smallest rectangle holding every pixel of Color inside R; empty when there is none.
TRect InkBounds(TBitmap* Picture, const TRect& R, TColor Color)
{
    TRect Box{R.Right, R.Bottom, R.Left, R.Top};
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (TColor(Picture->Canvas()->Pixels(X, Y)) == Color)
                Box = Rect(std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                           std::max(Box.Bottom, Y + 1));
    return Box;
}
}

// Side tabs write their captions along the tab in the control's face, or, when that face cannot
// be turned (the default raster one), in one the system picks that can.
TEST(kPageControl, SideTabsWriteTheirCaptionsAlongTheTabInTheirFaceAndGreyWhenDisabled)
{
    struct TCase {
        TTabPosition Position;
        bool Disabled;
        const char* Face;  // none: the control's default font, a raster face
    };
    const TCase Cases[] = {
        {tpLeft, false, nullptr}, {tpRight, false, nullptr}, {tpLeft, true, nullptr},   {tpRight, true, nullptr},
        {tpLeft, false, "Arial"}, {tpLeft, false, "Tahoma"}, {tpRight, false, "Arial"}, {tpRight, false, "Tahoma"},
    };
    std::map<std::string, int> Length;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Position) << (C.Disabled ? " disabled " : " ")
                                        << (C.Face ? C.Face : "default"));
        TPageSkin Skin;
        const TColor Text = RGB(250, 240, 10);
        for (const char* Name : {"TABLEFT", "TABRIGHT"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = Data.HotColor = TPageSkin::Tab;
            Data.FontColor[0] = Data.HotFontColor[0] = Text;
            Skin.Manager->Sections().push_back(Data);
        }
        Skin.Manager->UpdateCommonIndexes();
        TPagesOnForm Fixture(C.Position);
        TkPageControl* Pages = Fixture.Pages;
        if (C.Face)
            Pages->Font()->SetName(C.Face);
        Fixture.Sheets[1]->SetCaption("Settings");
        Command(Pages, SMC_REFRESH, Skin.Param());
        Pages->SetEnabled(!C.Disabled);
        Pump();
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        TBitmapPtr Shown = ScreenImage(Pages->Handle());
        const TRect Tab = Pages->TabRect(1);
        const TRect Ink = InkBounds(Shown.get(), Tab, C.Disabled ? TColor(0x808080) : Text);
        // The caption runs along the tab: its ink is several times taller than wide.
        EXPECT_GT(Ink.Height(), 3 * Ink.Width()) << Ink.Left << "," << Ink.Top << "-" << Ink.Right << "," << Ink.Bottom;
        EXPECT_GT(Ink.Width(), 3);
        if (C.Face)
            Length[std::to_string(int(C.Position)) + C.Face] = Ink.Height();
    }
    // A face the caller gave is the one written in: the same caption runs to another length.
    for (const TTabPosition Position : {tpLeft, tpRight})
        EXPECT_NE(Length[std::to_string(int(Position)) + "Arial"], Length[std::to_string(int(Position)) + "Tahoma"]);
}

// The tab scroller stands only while one row of tabs at the top or the bottom does not fit:
// tabs on several rows or at a side, changed while shown, take it away, and one row at the
// top or the bottom brings it back at its edge; the common control's own arrows never show.
TEST(kPageControl, TheTabScrollerFollowsTheTabsLayoutChangedWhileShown)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    for (const char* Name : {"Four", "Five", "Six", "Seven", "Eight"}) {
        auto* Sheet = New<TkTabSheet>(Fixture.Form);
        Sheet->SetCaption(Name);
        Sheet->SetPageControl(Pages);
    }
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pages->SetWidth(160);
    const auto OwnArrows = [Pages] {
        int Count = 0;
        for (HWND W = FindWindowExA(Pages->Handle(), nullptr, "msctls_updown32", nullptr); W;
             W = FindWindowExA(Pages->Handle(), W, "msctls_updown32", nullptr))
            ++Count;
        return Count;
    };
    struct TStep {
        const char* Name;
        std::function<void()> Change;
        bool Scroller;
    };
    const TStep Steps[] = {
        {"one row at the top", [] {}, true},
        {"several rows", [Pages] { Pages->SetMultiLine(true); }, false},
        {"one row again", [Pages] { Pages->SetMultiLine(false); }, true},
        {"tabs on the left", [Pages] { Pages->SetTabPosition(tpLeft); }, false},
        {"tabs at the bottom", [Pages] { Pages->SetTabPosition(tpBottom); }, true},
        {"tabs at the top", [Pages] { Pages->SetTabPosition(tpTop); }, true},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        Step.Change();
        Pump();
        ScreenImage(Pages->Handle());
        EXPECT_EQ(OwnArrows(), 0);
        ASSERT_EQ(Pages->TabScroller() != nullptr, Step.Scroller);
        if (!Step.Scroller)
            continue;
        TkUpDown* Scroller = Pages->TabScroller();
        EXPECT_EQ(Scroller->Left() + Scroller->Width(), Pages->Width());
        EXPECT_EQ(Scroller->Top(), Pages->TabPosition() == tpTop ? 0 : Pages->Height() - Scroller->Height());
    }
}

// A page added while the skinned control is shown shows its tab in the skin at once; a tab
// the common control is given by any road makes the control's image stale.
TEST(kPageControl, APageAddedWhileShownShowsItsSkinnedTabAtOnce)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pump();
    Pages->SkinData()->BGChanged = false;
    TCITEMA Item{};
    Item.mask = TCIF_TEXT;
    char Text[] = "Raw";
    Item.pszText = Text;
    const int Raw = int(SendMessageA(Pages->Handle(), TCM_INSERTITEMA, 3, reinterpret_cast<LPARAM>(&Item)));
    EXPECT_TRUE(Pages->SkinData()->BGChanged);
    SendMessageA(Pages->Handle(), TCM_DELETEITEM, WPARAM(Raw), 0);
    Pump();
    auto* Added = New<TkTabSheet>(Fixture.Form);
    Added->SetCaption("Added");
    Added->SetPageControl(Pages);
    Pump();
    const TRect Tab = Pages->TabRect(Added->TabIndex());
    EXPECT_EQ(skinlook::WindowPixel(Pages, Tab.Left + 3, Tab.Top + 3), TPageSkin::Tab);
}

// The skinned body begins where the tab strip ends, at every side: beyond the tabs the strip
// shows what lies behind the control, the body its own colour.
TEST(kPageControl, TheSkinnedBodyBeginsWhereTheTabStripEndsAtEverySide)
{
    const TColor Behind = RGB(10, 20, 230);
    for (const TTabPosition Position : {tpTop, tpBottom, tpLeft, tpRight}) {
        SCOPED_TRACE(int(Position));
        TPageSkin Skin;
        TPagesOnForm Fixture(Position);
        TkPageControl* Pages = Fixture.Pages;
        Fixture.Form->SetColor(Behind);
        Command(Pages, SMC_REFRESH, Skin.Param());
        Pump();
        TBitmapPtr Shown = ScreenImage(Pages->Handle());
        const TRect Body = Pages->BodyRect();
        const TRect Client = Pages->DisplayRect();
        const int W = Pages->Width();
        const int H = Pages->Height();
        // The body's first pixel beside the strip, far from the tabs, and the strip's last.
        TPoint In, Out;
        switch (Position) {
        case tpTop:
            EXPECT_EQ(Body.Top, Client.Top - 4);
            In = {W - 5, Body.Top};
            Out = {W - 5, Body.Top - 1};
            break;
        case tpBottom:
            EXPECT_EQ(Body.Bottom, Client.Bottom + 1);
            In = {W - 5, Body.Bottom - 1};
            Out = {W - 5, Body.Bottom};
            break;
        case tpLeft:
            EXPECT_EQ(Body.Left, Client.Left - 1);
            In = {Body.Left, H - 5};
            Out = {Body.Left - 1, H - 5};
            break;
        case tpRight:
            EXPECT_EQ(Body.Right, Client.Right + 1);
            In = {Body.Right - 1, H - 5};
            Out = {Body.Right, H - 5};
            break;
        }
        EXPECT_EQ(Shown->Canvas()->Pixels(In.X, In.Y), TPageSkin::Body);
        EXPECT_EQ(Shown->Canvas()->Pixels(Out.X, Out.Y), Behind);
    }
}

// A sheet's own tab section paints its tab, active or not, whatever the style of the tabs;
// changed while shown it shows, and prints, at once, and given up the tab takes the control's
// section again.
TEST(kPageControl, ASheetsOwnTabSectionPaintsItsTabAtOnce)
{
    // The control's own section of each style: its tabs, its buttons, its flat buttons.
    struct TCase {
        TTabStyle Style;
        const char* Section;
    };
    const TCase Cases[] = {{tsTabs, "TABTOP"}, {tsButtons, "BUTTON"}, {tsFlatButtons, "TOOLBUTTON"}};
    const TColor Own = RGB(90, 10, 200);
    const TColor Styled = RGB(200, 90, 10);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Section);
        TPageSkin Skin;
        for (const char* Name : {"TABX", "BUTTON", "TOOLBUTTON"}) {
            TkGeneralData Data;
            Data.ClassName = Name;
            Data.Color = Data.HotColor = std::string(Name) == "TABX" ? Own : Styled;
            Skin.Manager->Sections().push_back(Data);
        }
        Skin.Manager->UpdateCommonIndexes();
        const TColor Control = C.Style == tsTabs ? TPageSkin::Tab : Styled;
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Pages->SetStyle(C.Style);
        Command(Pages, SMC_REFRESH, Skin.Param());
        Pump();
        const TRect Active = Pages->TabRect(0);
        const TRect Inactive = Pages->TabRect(1);
        EXPECT_EQ(skinlook::WindowPixel(Pages, Inactive.Left + 3, Inactive.Top + 3), Control);
        Fixture.Sheets[0]->SetTabSkin("TABX");
        Fixture.Sheets[1]->SetTabSkin("TABX");
        Pump();
        EXPECT_EQ(ShownPixel(Pages, {Inactive.Left + 3, Inactive.Top + 3}), Own);
        EXPECT_EQ(ShownPixel(Pages, {Active.Left + 3, Active.Top + 3}), Own);
        BringToFront(Fixture.Form->Handle());
        EXPECT_EQ(skinprint::PrintsDifferFromScreen(Pages), "");
        Fixture.Sheets[1]->SetTabSkin("");
        Pump();
        EXPECT_EQ(ShownPixel(Pages, {Inactive.Left + 3, Inactive.Top + 3}), Control);
        EXPECT_EQ(skinlook::WindowPixel(Pages, Active.Left + 3, Active.Top + 3), Own);
    }
}

// An unskinned control's sheet leaves its control's questions to the platform (which answers
// nothing and fills nothing); a skinned one's sheet repaints whole after its parent and tells
// its controls.
TEST(kPageControl, ASheetAnswersForItsControlOnlyWhileSkinnedAndRepaintsAfterIt)
{
    {
        TPagesOnForm Fixture;
        TNotingSheet* Sheet = Fixture.Sheets[0];
        Fixture.Pages->SkinData()->Updating = true;
        TskBackgroundInfo Info;
        Info.OffsetX = 77;
        EXPECT_EQ(Command(Sheet, SMC_GETUPDATING, 0), 0);
        EXPECT_EQ(Command(Sheet, SMC_HASCOMPLEXBG, 0), 0);
        EXPECT_EQ(Command(Sheet, SMC_GETBGCOLOR, 0), 0);
        EXPECT_EQ(Command(Sheet, SMC_GETBG, reinterpret_cast<intptr_t>(&Info)), 0);
        EXPECT_EQ(Info.OffsetX, 77);
        Fixture.Pages->SkinData()->Updating = false;
    }
    TPageSkin Skin;
    TPagesOnForm Fixture;
    Command(Fixture.Pages, SMC_REFRESH, Skin.Param());
    Pump();
    TNotingSheet* Sheet = Fixture.Sheets[0];
    auto* Box = Place<TSkinBox>(Sheet, 5, 5, 40, 20);
    Pump();
    ValidateRect(Sheet->Handle(), nullptr);
    EXPECT_EQ(Command(Sheet, SMC_PARENTPAINTED, Skin.Param()), 0);
    RECT Update{};
    EXPECT_TRUE(GetUpdateRect(Sheet->Handle(), &Update, FALSE));
    EXPECT_EQ(Update.right - Update.left, Sheet->ClientWidth());
    EXPECT_EQ(Update.bottom - Update.top, Sheet->ClientHeight());
    EXPECT_EQ(Heard(Box, SMC_PARENTPAINTED), 1);
}

// Plain close buttons go when a skin comes on while they are shown (the skin paints its
// own) and come back, shown on their tabs, when it goes.
TEST(kPageControl, PlainCloseButtonsGoWhileASkinIsOnAndComeBackAfterIt)
{
    skinlook::TSkinnedLook Skin;
    Skin.SetSections("[PAGECONTROL]\nPARENTCLASS=CONTROLLOOK\nCOLOR=3166320\n"
                     "[TABTOP]\nPARENTCLASS=CONTROLLOOK\nCOLOR=3174520\n");
    Skin.Manager->SetActive(false);
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Pages->SetShowCloseBtns(true);
    Pump();
    const auto Buttons = [Pages] {
        int Count = 0;
        for (int I = 0; I < Pages->ComponentCount(); ++I)
            Count += Is<TkTabBtn>(Pages->Components(I)) ? 1 : 0;
        return Count;
    };
    ASSERT_NE(Fixture.Sheets[0]->CloseBtn, nullptr);
    EXPECT_EQ(Buttons(), 2);
    Skin.Manager->SetActive(true);
    Pump();
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    EXPECT_EQ(Fixture.Sheets[0]->CloseBtn, nullptr);
    EXPECT_EQ(Buttons(), 0);
    Skin.Manager->SetActive(false);
    Pump();
    ASSERT_NE(Fixture.Sheets[0]->CloseBtn, nullptr);
    EXPECT_TRUE(Fixture.Sheets[0]->CloseBtn->Visible());
    EXPECT_EQ(Fixture.Sheets[0]->CloseBtn->Top(), Pages->TabRect(0).Top + 1);
    EXPECT_EQ(Buttons(), 2);
}

// A close button pressed as the control's window is made again (the press's capture goes with
// the old window) closes nothing at a release on the new window: the new window never saw
// the press.
TEST(kPageControl, ASkinnedCloseButtonPressedAsTheWindowIsMadeAgainClosesNothingAtTheRelease)
{
    TPageSkin Skin;
    TkGeneralData Close;
    Close.ClassName = "CLOSEBTN";
    Close.Color = RGB(10, 10, 150);
    Close.HotColor = RGB(150, 10, 150);
    Skin.Manager->Sections().push_back(Close);
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pages->SetCloseBtnSkin("CLOSEBTN");
    Pages->SetShowCloseBtns(true);
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    ScreenImage(Pages->Handle());
    int Reported = -1;
    Pages->OnCloseBtnClick = [&Reported](TComponent*, int Index, bool&, TskCloseAction&) { Reported = Index; };
    const TRect Button = Pages->CloseBtnRect(1);
    const POINT Middle{(Button.Left + Button.Right) / 2, (Button.Top + Button.Bottom) / 2};
    BringToFront(Pages->Handle());
    PressAt(Pages->Handle(), Middle);
    ASSERT_TRUE(CloseBtnPressed);
    Pages->RecreateWnd();
    Pages->HandleNeeded();
    Application->ProcessMessages();
    ReleaseButton();
    Application->ProcessMessages();
    EXPECT_EQ(Reported, -1);
    EXPECT_EQ(Pages->PageCount(), 3);
    EXPECT_FALSE(CloseBtnPressed);
    EXPECT_EQ(GetCapture(), nullptr);
}

// The frame paint shows the control's image around its pages only while that image depends on
// the parent and a page is shown; otherwise it paints nothing at all.
TEST(kPageControl, AFramePaintShowsTheImageOnlyForAParentDependentControlWithAShownPage)
{
    struct TCase {
        const char* Name;
        bool SimpleBackground;
        bool NoActivePage;
        bool Painted;
    };
    const TCase Cases[] = {
        {"depends on its parent, a page shown", false, false, true},
        {"does not depend on its parent", true, false, false},
        {"depends on its parent, no page shown", false, true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPageSkin Skin;
        TPagesOnForm Fixture;
        TkPageControl* Pages = Fixture.Pages;
        Command(Pages, SMC_REFRESH, Skin.Param());
        if (C.NoActivePage)
            Pages->SetActivePage(nullptr);
        // Neither focused nor hot: only the section's background decides.
        Place<TEdit>(Fixture.Form, 0, 220, 40, 16)->SetFocus();
        Pump();
        TkCommonData* Data = Pages->SkinData();
        Data->Focused = false;
        Data->MouseAbove = false;
        Data->SkinStateFlags = C.SimpleBackground ? ssSimpleBg : 0;
        ASSERT_EQ(Data->ParentDependent(), !C.SimpleBackground);
        HDC DC = GetWindowDC(Pages->Handle());
        FillDC(DC, Rect(0, 0, Pages->Width(), Pages->Height()), clFuchsia);
        ReleaseDC(Pages->Handle(), DC);
        EXPECT_EQ(SendMessageA(Pages->Handle(), WM_NCPAINT, 1, 0), 0);
        const TPoint Corner{Pages->Width() - 1, Pages->Height() - 1};
        EXPECT_EQ(ShownPixel(Pages, Corner) != clFuchsia, C.Painted);
    }
}

TEST(kPageControl, ThePaintedTabCountIsTheVisibleTabsAtTheLastSkinnedPaint)
{
    TPageSkin Skin;
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Command(Pages, SMC_REFRESH, Skin.Param());
    ScreenImage(Pages->Handle());
    EXPECT_EQ(Pages->PaintedTabCount(), 3);
    Fixture.Sheets[1]->SetTabVisible(false);
    EXPECT_EQ(Pages->PaintedTabCount(), 3) << "until the next skinned paint";
    ScreenImage(Pages->Handle());
    EXPECT_EQ(Pages->PaintedTabCount(), 2);
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakePageControlForChanges(TWinControl* Form)
{
    auto* Pages = Place<TkPageControl>(Form, 10, 10, 240, 150);
    Pages->SetAnimatEvents({});
    for (const char* Name : {"One", "Two", "Three"}) {
        auto* Page = New<TkTabSheet>(Form);
        Page->SetCaption(Name);
        Page->SetPageControl(Pages);
    }
    return Pages;
}

// The page control's and the tabs' sections, each a colour of its own, so each shows.
std::string PageSections()
{
    std::string Sections;
    int Colour = 0x305070;
    for (const char* Name : {"PAGECONTROL", "PAGECONTROLBOTTOM", "TABTOP", "TABBOTTOM"}) {
        Sections += std::string("[") + Name + "]\nPARENTCLASS=CONTROLLOOK\nCOLOR=" + std::to_string(Colour) +
                    "\nHOTCOLOR=" + std::to_string(Colour + 0x202020) + "\n";
        Colour += 0x081018;
    }
    return Sections;
}
}  // namespace

// A page control changed while shown looks as one made so.
TEST(kPageControl, AChangeWhileShownLooksAsThePagesMadeSo)
{
    using TCase = TShownChangeRow<TkPageControl, skinlook::TSkinnedLook>;
    const std::string Sections = PageSections();
    auto Sheet = [](TkPageControl* P, int Index) { return static_cast<TkTabSheet*>(P->Pages(Index)); };
    const TCase Cases[] = {
        {"another page active", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetActivePageIndex(1); }},
        {"a caption with an accelerator",
         [&](TkPageControl* P, skinlook::TSkinnedLook&) { Sheet(P, 1)->SetCaption("T&wo"); }},
        {"a larger font", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->Font()->SetSize(12); }},
        {"disabled", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetEnabled(false); }},
        {"tabs at the bottom", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetTabPosition(tpBottom); }},
        {"a tab hidden", [&](TkPageControl* P, skinlook::TSkinnedLook&) { Sheet(P, 1)->SetTabVisible(false); }},
        {"no close buttons", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetShowCloseBtns(false); }},
        {"no close buttons, then again",
         [](TkPageControl* P, skinlook::TSkinnedLook&) {
             P->SetShowCloseBtns(false);
             PumpWhatWaits();
             P->SetShowCloseBtns(true);
         }},
        {"a tab without its close button",
         [&](TkPageControl* P, skinlook::TSkinnedLook&) { Sheet(P, 0)->SetUseCloseBtn(false); }},
        {"a tab of another section",
         [&](TkPageControl* P, skinlook::TSkinnedLook&) { Sheet(P, 1)->SetTabSkin("TABBOTTOM"); }},
        {"wider tabs", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetTabWidth(70); }},
        {"smaller", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetBounds(10, 10, 200, 120); }},
        {"another section",
         [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the parent's font", [](TkPageControl* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkPageControl* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [&](TkPageControl*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[TABTOP]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n" + Sections +
                                   skinprint::ScrollBarSections());
         }},
        {"a page added",
         [](TkPageControl* C, skinlook::TSkinnedLook&) {
             auto* Page = New<TkTabSheet>(C->Owner());
             Page->SetCaption("Four");
             Page->SetPageControl(C);
         }},
        {"images on the tabs",
         [](TkPageControl* C, skinlook::TSkinnedLook&) {
             C->SetImages(ColouredImages(C, 16, 16, {clRed, clBlue}));
         }},
        {"the tabs' images' list freed",
         [](TkPageControl* C, skinlook::TSkinnedLook&) {
             TImageList* Images = ColouredImages(C, 16, 16, {clRed, clBlue});
             C->SetImages(Images);
             PumpWhatWaits();
             FreeLinkedWhileShown(Images);
         }},
        {"many pages",
         [](TkPageControl* C, skinlook::TSkinnedLook&) {
             for (const char* Name : {"Four", "Five", "Six", "Seven", "Eight"}) {
                 auto* Page = New<TkTabSheet>(C->Owner());
                 Page->SetCaption(Name);
                 Page->SetPageControl(C);
             }
         }},
        {"hidden, then shown again",
         [](TkPageControl* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkPageControl*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakePageControlForChanges, [&](skinlook::TSkinnedLook& Skin) {
        Skin.SetSections(Sections + skinprint::ScrollBarSections());
    });
}

// A page control shown while a colour of the system changes looks as one made after the change.
TEST(kPageControl, ASystemColourChangedWhileShownLooksAsThePagesMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(
        MakePageControlForChanges,
        [](skinlook::TSkinnedLook& Skin) { Skin.SetSections(skinprint::ScrollBarSections()); }, true);
}

// A hot page control changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kPageControl, AChangeWhileHotLooksAsThePagesMadeSo)
{
    using TCase = THotChangeRow<TkPageControl>;
    const TCase Cases[] = {
        {"the hot tab made active", [](TkPageControl* C) { C->SetActivePageIndex(1); }},
        {"the hot tab hidden", [](TkPageControl* C) { static_cast<TkTabSheet*>(C->Pages(1))->SetTabVisible(false); }},
        {"a larger font", [](TkPageControl* C) { C->Font()->SetSize(12); }},
        {"no close buttons", [](TkPageControl* C) { C->SetShowCloseBtns(false); }},
        {"disabled", [](TkPageControl* C) { C->SetEnabled(false); }},
    };
    std::string Sections;
    int Colour = 0x305070;
    for (const char* Section : {"PAGECONTROL", "TABTOP"}) {
        Sections += std::string("[") + Section + "]\nPARENTCLASS=CONTROLLOOK\nCOLOR=" + std::to_string(Colour) +
                    "\nHOTCOLOR=" + std::to_string(Colour + 0x202020) + "\n";
        Colour += 0x081018;
    }
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {60, 10}, MakePageControlForChanges,
                                                                [&](skinlook::TSkinnedLook& Skin) {
                                                                    Skin.SetSections(Sections +
                                                                                     skinprint::ScrollBarSections());
                                                                });
}

// A focused page control changed while shown, its focus frame shown, looks as one made so and
// focused.
TEST(kPageControl, AChangeWhileFocusedLooksAsThePagesMadeSo)
{
    using TCase = TShownChangeRow<TkPageControl, skinlook::TSkinnedLook>;
    const std::string Sections = PageSections();
    const TCase Cases[] = {
        {"another page active", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetActivePageIndex(1); }},
        {"a caption with an accelerator",
         [](TkPageControl* P, skinlook::TSkinnedLook&) { P->Pages(0)->SetCaption("O&ne"); }},
        {"a larger font", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->Font()->SetSize(12); }},
        {"disabled", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetEnabled(false); }},
        {"tabs at the bottom", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetTabPosition(tpBottom); }},
        {"wider tabs", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetTabWidth(70); }},
        {"smaller", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetBounds(10, 10, 200, 120); }},
        {"another section",
         [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"the skin's section coloured anew",
         [&](TkPageControl*, skinlook::TSkinnedLook& Skin) {
             Skin.SetSectionsAhead("[TABTOP]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n" + Sections +
                                   skinprint::ScrollBarSections());
         }},
        {"the skin removed", [](TkPageControl*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(Cases, MakePageControlForChanges, [&](skinlook::TSkinnedLook& Skin) {
        Skin.SetSections(Sections + skinprint::ScrollBarSections());
    });
}

// The inactive tabs stand in the cached image with their captions and images greyed or not:
// disabled or enabled again while shown, in each place of the tabs, every tab shows the
// control's state as on a control made so.
TEST(kPageControl, DisabledOrEnabledAgainWhileShownEveryTabShowsItsState)
{
    struct TCase {
        const char* Name;
        TTabPosition Position;
        bool Images;
        bool EnabledAgain;
    };
    const TCase Cases[] = {
        {"tabs on the left", tpLeft, false, false},
        {"tabs on the right", tpRight, false, false},
        {"tabs on the right, enabled again", tpRight, false, true},
        {"tabs on the left with images", tpLeft, true, false},
        {"tabs on top with images", tpTop, true, false},
        {"tabs at the bottom with images, enabled again", tpBottom, true, true},
    };
    std::string Sections;
    int Colour = 0x305070;
    for (const char* Name : {"PAGECONTROL", "TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"}) {
        Sections += std::string("[") + Name + "]\nPARENTCLASS=CONTROLLOOK\nCOLOR=" + std::to_string(Colour) +
                    "\nHOTCOLOR=" + std::to_string(Colour + 0x202020) + "\n";
        Colour += 0x081018;
    }
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        skinlook::TSkinnedLook Skin;
        Skin.SetSections(Sections);
        const TMakeShown Make = [&Case](TWinControl* Form) {
            auto* Pages = static_cast<TkPageControl*>(MakePageControlForChanges(Form));
            Pages->SetTabPosition(Case.Position);
            if (Case.Images) {
                Pages->SetImages(ColouredImages(Pages, 16, 16, {clRed, clBlue, clLime}));
                for (int I = 0; I < Pages->PageCount(); ++I)
                    Pages->Pages(I)->SetImageIndex(I);
            }
            return Pages;
        };
        EXPECT_EQ(ChangedWhileShownDiffers(Make,
                                           [&Case](TControl* C) {
                                               C->SetEnabled(false);
                                               if (Case.EnabledAgain) {
                                                   PumpWhatWaits();
                                                   C->SetEnabled(true);
                                               }
                                           }),
                  "");
    }
}

// A skin without the section of button-style tabs gives their faces no picture of their own:
// each tab shows the control's picture at its place, the active one, a tab the pointer rests
// on and a tab it left, as a repaint of the whole control shows them.
TEST(kPageControl, ButtonTabsWithoutTheirSectionShowTheControlsPictureBeneathThem)
{
    struct TCase {
        const char* Name;
        TTabStyle Style;
        bool HotTrack;
    };
    const TCase Cases[] = {
        {"buttons", tsButtons, false},
        {"buttons, hot tracking", tsButtons, true},
        {"flat buttons", tsFlatButtons, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPageSkin Skin;
        TPagesOnForm F;
        TkPageControl* Pages = F.Pages;
        Pages->SetHotTrack(C.HotTrack);
        Pages->SetStyle(C.Style);
        ASSERT_TRUE(BringToFront(F.Form->Handle()));
        RestAway();
        Pump();
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        const auto ExpectNoBlackTab = [Pages](const char* When) {
            for (int I = 0; I < Pages->PageCount(); ++I) {
                const TRect Tab = Pages->TabRect(I);
                EXPECT_NE(ShownPixel(Pages, TPoint{Tab.Left + 3, Tab.Top + 3}), clBlack) << When << ", tab " << I;
            }
        };
        ExpectNoBlackTab("shown");
        const TRect Third = Pages->TabRect(2);
        RestAt(Pages->Handle(), {(Third.Left + Third.Right) / 2, (Third.Top + Third.Bottom) / 2});
        ExpectNoBlackTab("resting");
        RestAway();
        ASSERT_TRUE(IdleUntil([&] { return Pages->HotTabIndex() == -1; }, 3000));
        ExpectNoBlackTab("left");
        EXPECT_TRUE(ShowsItsCurrentLook(Pages));
    }
}

// The pointer comes from outside straight onto a skinned platform button on a sheet (or on
// a skinned panel): the button, which made itself the hot window as the pointer moved over
// it, stays the hot window and looks hot, though the container heard that the pointer
// crossed its edge on the way. (The test skin gives a button on a panel no hot look.)
TEST(kPageControl, AButtonOnASheetLooksHotAsThePointerFirstRestsOnIt)
{
    struct TCase {
        const char* Name;
        std::function<TWinControl*(TForm*)> Container;
        bool LooksHot;
    };
    const TCase Cases[] = {
        {"a page control's sheet",
         [](TForm* Form) -> TWinControl* {
             auto* Pages = Place<TkPageControl>(Form, 40, 40, 300, 200);
             TkTabSheet* First = nullptr;
             for (int I = 0; I < 2; ++I) {
                 auto* Sheet = New<TkTabSheet>(Form);
                 Sheet->SetCaption("page");
                 Sheet->SetPageControl(Pages);
                 First = First ? First : Sheet;
             }
             return First;
         },
         true},
        {"a skinned panel", [](TForm* Form) -> TWinControl* { return Place<TkPanel>(Form, 40, 40, 300, 200); }, false},
    };
    for (const TCase& C : Cases)
        for (const bool FromTheForm : {true, false}) {
            SCOPED_TRACE(std::string(C.Name) + (FromTheForm ? ", from the form" : ", from outside"));
            RestAway();
            skinlook::TSkinnedLook Skin;
            Skin.Manager->ThirdPartyNames(1)->Add("TButton");
            Skin.Manager->SetSkinningRules({srStdForms, srStdDialogs, srThirdParty});
            Skin.SetSections("[FORM]\nCOLOR=13421772\nHOTCOLOR=13421772\n[BUTTON]\nPARENTCLASS=CONTROLLOOK\n"
                             "COLOR=5592405\nHOTCOLOR=6710886\n[PAGECONTROL]\nCOLOR=2138142\nHOTCOLOR=2138142\n");
            TForm* Form = MakeForm(380, 280);
            New<TkSkinProvider>(Form);
            auto* Button = Place<TButton>(C.Container(Form), 20, 20, 90, 25);
            Button->SetCaption("button");
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            PumpWhatWaits();
            const std::vector<uint32_t> Plain = ShownImage(Button);
            if (FromTheForm)
                RestAt(Form->Handle(), {10, 10});
            RestOn(Button, {45, 12});
            EXPECT_EQ(Skin.Manager->ActiveControl(), Button->Handle());
            EXPECT_EQ(ShownImage(Button) != Plain, C.LooksHot);
            EXPECT_TRUE(ShowsItsCurrentLook(Button));
            RestAt(Form->Handle(), {10, 10});
            EXPECT_EQ(ShownImage(Button), Plain);
            RestAway();
            Form->Free();
        }
}

// With a tab hidden a page's tab index and page index differ: the close button under the real
// pointer lights, and the others stay normal.
TEST(kPageControl, WithAHiddenTabTheCloseButtonUnderThePointerLights)
{
    TPageSkin Skin;
    AddCloseSection(Skin.Manager);
    TPagesOnForm Fixture;
    TkPageControl* Pages = Fixture.Pages;
    Fixture.Sheets[2]->SetUseCloseBtn(true);
    Fixture.Sheets[1]->SetTabVisible(false);
    Command(Pages, SMC_REFRESH, Skin.Param());
    Pages->SetCloseBtnSkin("CLOSEBTN");
    Pages->SetShowCloseBtns(true);
    ASSERT_TRUE(Pages->SkinData()->Skinned(true));
    ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
    Pump();
    // The third page's tab is the second one shown.
    const TRect Third = Pages->CloseBtnRect(Fixture.Sheets[2]->TabIndex());
    const TRect First = Pages->CloseBtnRect(Fixture.Sheets[0]->TabIndex());
    ASSERT_EQ(Third.Width(), 15);
    MoveTo(Pages->Handle(), {Third.Left + 3, Third.Top + 3});
    TakeThePointer();
    Pump();
    EXPECT_EQ(Pages->HotCloseBtn(), 2);
    EXPECT_EQ(ShownPixel(Pages, {Third.Left + 1, Third.Top + 1}), CloseHot);
    EXPECT_EQ(ShownPixel(Pages, {First.Left + 1, First.Top + 1}), CloseNormal);
    RestAway();
}

namespace {
// The control of the tables above with eight pages, more tabs than its strip shows: the tab
// scroller stands at the strip's end.
TControl* MakeManyPagesForChanges(TWinControl* Form)
{
    auto* Pages = static_cast<TkPageControl*>(MakePageControlForChanges(Form));
    for (const char* Name : {"Four", "Five", "Six", "Seven", "Eight"}) {
        auto* Page = New<TkTabSheet>(Form);
        Page->SetCaption(Name);
        Page->SetPageControl(Pages);
    }
    return Pages;
}
}  // namespace

// More tabs than the strip shows: a page chosen by the keys, a click, Ctrl+Tab or from code
// scrolls the tabs as little as shows the chosen tab whole before the tab scroller, as the
// control made with that page active shows them: not with the chosen tab first and the room
// after it empty.
TEST(kPageControl, ManyTabsShowAPageChosenAnyWayAsTheControlMadeSo)
{
    using TCase = TShownChangeRow<TkPageControl, skinlook::TSkinnedLook>;
    const auto MadeOn = [](int Page) {
        return [Page](TWinControl* Form, skinlook::TSkinnedLook&) {
            auto* Pages = static_cast<TkPageControl*>(MakeManyPagesForChanges(Form));
            Pages->SetActivePageIndex(Page);
            return static_cast<TControl*>(Pages);
        };
    };
    const auto Keys = [](WORD Key, std::initializer_list<WORD> Held) {
        return [Key, Held](TkPageControl*, skinlook::TSkinnedLook&) {
            for (int I = 0; I < 7; ++I)
                PressKey(Key, Held);
        };
    };
    // Each way, and the scroller's position after it: the first tab shown, from which its
    // arrows step.
    const auto Row = [](const char* Name, std::function<void(TkPageControl*, skinlook::TSkinnedLook&)> Choose,
                        std::function<TControl*(TWinControl*, skinlook::TSkinnedLook&)> Twin, int FirstShown) {
        return TCase{Name,
                     [Choose, FirstShown](TkPageControl* P, skinlook::TSkinnedLook& Skin) {
                         Choose(P, Skin);
                         PumpWhatWaits();
                         ASSERT_NE(P->TabScroller(), nullptr);
                         EXPECT_EQ(P->TabScroller()->Position(), FirstShown);
                     },
                     false, Twin};
    };
    const TCase Cases[] = {
        Row("the Right key, page by page", Keys(VK_RIGHT, {}), MadeOn(7), 5),
        Row("Ctrl+Tab, page by page", Keys(VK_TAB, {VK_CONTROL}), MadeOn(7), 5),
        Row(
            "a click on the tab the scroller covers in part",
            [](TkPageControl* P, skinlook::TSkinnedLook&) {
                const TRect Tab = P->TabRect(3);
                ClickAt(P->Handle(), {Tab.Left + 8, Tab.Top + 5});
            },
            MadeOn(3), 1),
        Row(
            "ActivePageIndex", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetActivePageIndex(7); }, MadeOn(7),
            5),
        Row(
            "ActivePage", [](TkPageControl* P, skinlook::TSkinnedLook&) { P->SetActivePage(P->Pages(7)); }, MadeOn(7),
            5),
    };
    ExpectEachChangeWhileFocusedLooksMadeSo(Cases, MakeManyPagesForChanges, [](skinlook::TSkinnedLook& Skin) {
        Skin.SetSections(PageSections() + skinprint::ScrollBarSections());
    });
}

// The tabs show also while no page is active: over each the hint is its sheet's, and holds
// while the pointer stays on that tab, on every side.
TEST(kPageControl, TheHintOverATabIsItsSheetsAlsoWithoutAnActivePage)
{
    for (const TTabPosition Position : {tpTop, tpBottom, tpLeft, tpRight})
        for (const bool Active : {true, false}) {
            SCOPED_TRACE(std::to_string(int(Position)) + (Active ? " with an active page" : " without one"));
            TPagesOnForm Fixture(Position);
            TkPageControl* Pages = Fixture.Pages;
            Pages->SetHint("Pages");
            if (!Active) {
                Pages->SetActivePage(nullptr);
                Pump();
            }
            const TRect Tab = Pages->TabRect(1);
            THintInfo Info;
            Info.CursorPos = TPoint{(Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2};
            Info.HintStr = Pages->Hint();
            Pages->Perform(CM_HINTSHOW, 0, reinterpret_cast<intptr_t>(&Info));
            EXPECT_EQ(Info.HintStr, "Hint of Two");
            EXPECT_TRUE(PtInRect(Info.CursorRect, Info.CursorPos));
        }
}

// On a tab at the top or the bottom the image and the caption stand together centred in the
// tab, the image first and centred across the tab's height, on every tab.
TEST(kPageControl, ATopOrBottomTabsImageStandsCentredBesideItsCaption)
{
    const TColor Text = RGB(250, 240, 10);
    const TColor Picture = RGB(20, 40, 230);
    for (const TTabPosition Position : {tpTop, tpBottom}) {
        SCOPED_TRACE(int(Position));
        TPageSkin Skin;
        TkGeneralData Bottom;
        Bottom.ClassName = "TABBOTTOM";
        Bottom.Color = TPageSkin::Tab;
        Bottom.HotColor = TPageSkin::HotTab;
        Skin.Manager->Sections().push_back(Bottom);
        for (TkGeneralData& Section : Skin.Manager->Sections())
            Section.FontColor[0] = Section.HotFontColor[0] = Text;
        Skin.Manager->UpdateCommonIndexes();
        TPagesOnForm Fixture(Position);
        TkPageControl* Pages = Fixture.Pages;
        Pages->SetImages(ColouredImages(Fixture.Form, 12, 12, {Picture}));
        Pages->Font()->SetName("Arial");
        for (TkTabSheet* Sheet : Fixture.Sheets)
            Sheet->SetCaption("Tabby");
        Command(Pages, SMC_REFRESH, Skin.Param());
        ASSERT_TRUE(Pages->SkinData()->Skinned(true));
        TBitmapPtr Shown = ScreenImage(Pages->Handle());
        TBitmapPtr Measure(New<TBitmap>());
        Measure->Canvas()->SetFont(Pages->Font());
        const int Caption = Measure->Canvas()->TextWidth("Tabby");
        for (const int Index : {1, 2}) {
            SCOPED_TRACE(Index);
            const TRect R = Pages->SkinTabRect(Index, false);
            TPoint Corner{R.Right, R.Bottom};
            int TextLeft = R.Right;
            for (int Y = R.Top; Y < R.Bottom; ++Y)
                for (int X = R.Left; X < R.Right; ++X) {
                    const TColor C = Shown->Canvas()->Pixels(X, Y);
                    if (C == Picture) {
                        Corner.X = std::min(Corner.X, X);
                        Corner.Y = std::min(Corner.Y, Y);
                    } else if (C == Text) {
                        TextLeft = std::min(TextLeft, X);
                    }
                }
            EXPECT_EQ(Corner.X, R.Left + (R.Width() - (Caption + 12 + 8)) / 2);
            EXPECT_EQ(Corner.Y, R.Top + (R.Height() - 12) / 2);
            EXPECT_GT(TextLeft, Corner.X + 12) << "the caption beside the image";
        }
        Command(Pages, SMC_REMOVESKIN, Skin.Param());
    }
}
