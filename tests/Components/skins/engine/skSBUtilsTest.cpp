/*
 * Tests the skin engine's window-subclass framework by installing a TskMainWnd, or one of its
 * kinds, on a live window and then sending messages through it. The probe window's log, the
 * subclass's own log, and print or screen pixels show what the subclass swallowed, answered or
 * passed on. Raw subclasses sit on plain probe windows. Toolkit-side subclasses are built from a
 * control's skin data and take over the control's window procedure. Each test frees the subclass
 * before its window or form, except where it checks the opposite order, so the chain of procedures
 * unwinds from the top.
 */
#include "Components/skins/engine/skSBUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "Components/skins/engine/kCommonData.h"
#include "Components/skins/engine/kGraphUtils.h"
#include "Components/skins/engine/skButtonWnds.h"
#include "Components/skins/engine/skPanelWnds.h"
#include "Components/skins/engine/skScrollBars.h"
#include "Components/skins/engine/skTabWnds.h"
#include "Components/skins/engine/skToolBarWnd.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolWin.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/Components/skins/SubclassPrintStates.h"
#include "tests/Components/skins/SubclassTestWindows.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ScriptedDialogs.h"

using subclasstest::TActiveSkin;
using subclasstest::TProbeWindow;

namespace {
// A subclass that logs what reaches it before the base handles it.
class TLoggingSubclass : public TskMainWnd {
    TARN_CLASS(TLoggingSubclass, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    // Records each message number before anything else, so the tests also see the messages the
    // base swallows. WM_USER + 66 is recorded and then throws, so the test can follow an exception
    // that escapes a subclass.
    void WndProc(TMessage& Message) override
    {
        Heard.push_back(Message.Msg);
        if (Message.Msg == WM_USER + 66)
            throw std::runtime_error("bad message");
        inherited::WndProc(Message);
    }
    // Message numbers in arrival order; the tests read back() for the latest one.
    std::vector<UINT> Heard;
};

// A subclass that leaves printing to the procedure it replaced.
class TPrintPassingSubclass : public TskMainWnd {
    TARN_CLASS(TPrintPassingSubclass, TskMainWnd)
public:
    using TskMainWnd::TskMainWnd;
    // Hands WM_PRINT straight to PassOn, so the replaced procedure does the printing instead of
    // the subclass. The print test checks that children still come out right this way. Every other
    // message takes the base path.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_PRINT)
            PassOn(Message);
        else
            inherited::WndProc(Message);
    }
};

// Installs a raw subclass, with no skin data, on Wnd. The false argument asks for no frame refresh
// at install. The default section EDIT matters to the visual-style test, where only DIALOG behaves
// differently.
TskMainWnd* Subclass(HWND Wnd, TkSkinManager* Manager = nullptr, const std::string& Section = "EDIT")
{
    return New<TLoggingSubclass>(Wnd, false, Section, Manager, nullptr);
}
}

// A raw subclass registers itself both for GetWndSubclass and under the SKSBSC window property,
// and copies the window's text when installed.
TEST(SubclassFramework, ARawSubclassTakesEveryMessageAndHandlesTheBaseMessages)
{
    TActiveSkin Skin("EDIT");
    TProbeWindow Probe;
    auto* Sub = static_cast<TLoggingSubclass*>(Subclass(Probe.Handle, Skin.Manager));
    EXPECT_EQ(GetWndSubclass(Probe.Handle), Sub);
    EXPECT_EQ(GetPropA(Probe.Handle, "SKSBSC"), Sub);
    EXPECT_EQ(Sub->WndText, "Probe");

    Probe.Log.clear();
    // WM_UPDATEUISTATE is handled by the subclass alone and never reaches the probe's own
    // procedure.
    Probe.Send(WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS));
    EXPECT_EQ(Probe.Heard(WM_UPDATEUISTATE), 0) << "swallowed";
    EXPECT_EQ(Sub->Heard.back(), static_cast<UINT>(WM_UPDATEUISTATE));

    // A WM_PRINT with PRF_CLIENT reaches the window as exactly one WM_PAINT whose WParam carries
    // the printing DC. The WM_PRINT itself does not go on.
    TBitmap* Target = CreateBmp24(8, 8);
    auto DC = reinterpret_cast<WPARAM>(Target->Canvas()->Handle());
    Probe.Send(WM_PRINT, DC, PRF_CLIENT);
    ASSERT_EQ(Probe.Heard(WM_PAINT), 1);
    EXPECT_EQ(Probe.Heard(WM_PRINT), 0);
    for (const TMessage& Message : Probe.Log) {
        if (Message.Msg == WM_PAINT) {
            EXPECT_EQ(Message.WParam, DC) << "the printing DC";
        }
    }
    Target->Free();

    // WM_SETTEXT refreshes the cached WndText. An unknown user message goes on to the window once,
    // and the window's result of 0 comes back.
    Probe.Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Renamed"));
    EXPECT_EQ(Sub->WndText, "Renamed");
    EXPECT_EQ(Probe.Send(WM_USER + 5, 1, 2), 0);
    EXPECT_EQ(Probe.Heard(WM_USER + 5), 1) << "other messages go on";

    // Destroying the window detaches the subclass, while WM_DESTROY and WM_NCDESTROY each still
    // reach the window once. The subclass object outlives its window and is freed only afterwards.
    DestroyWindow(Probe.Handle);
    EXPECT_TRUE(Sub->Detached);
    EXPECT_EQ(Probe.Heard(WM_DESTROY), 1);
    EXPECT_EQ(Probe.Heard(WM_NCDESTROY), 1);
    Sub->Free();
}

// Detaching removes the property and the subclass record and puts the probe's own procedure back.
// After Free, messages then reach the window with nothing in between.
TEST(SubclassFramework, AfterDestroyTheWindowHasItsProcedureAndNoProperty)
{
    TProbeWindow Probe;
    TskMainWnd* Sub = Subclass(Probe.Handle);
    // A WM_DESTROY sent by hand, without the window being destroyed, is enough to detach.
    Probe.Send(WM_DESTROY);
    EXPECT_TRUE(Sub->Detached);
    EXPECT_EQ(GetPropA(Probe.Handle, "SKSBSC"), nullptr);
    EXPECT_EQ(GetWndSubclass(Probe.Handle), nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Probe.Handle, GWLP_WNDPROC)), TProbeWindow::OwnProc());

    Sub->Free();
    Probe.Log.clear();
    EXPECT_EQ(Probe.Send(WM_UPDATEUISTATE), 0);
    EXPECT_EQ(Probe.Heard(WM_UPDATEUISTATE), 1) << "the freed subclass no longer stands between";
}

// Subclasses stack, with the newest found first, and each message passes through both. Removing
// either the top one or the inner one must leave the other in the chain. Once the last one goes,
// the original procedure must be back.
TEST(SubclassFramework, TwoSubclassesOnOneWindowLeaveInEitherOrder)
{
    for (bool FirstLeavesFirst : {true, false}) {
        SCOPED_TRACE(FirstLeavesFirst ? "first leaves first" : "second leaves first");
        TProbeWindow Probe;
        auto* First = static_cast<TLoggingSubclass*>(Subclass(Probe.Handle));
        auto* Second = static_cast<TLoggingSubclass*>(Subclass(Probe.Handle));
        EXPECT_EQ(GetWndSubclass(Probe.Handle), Second);
        Probe.Send(WM_USER + 1);
        EXPECT_EQ(First->Heard.back(), static_cast<UINT>(WM_USER + 1));
        EXPECT_EQ(Second->Heard.back(), static_cast<UINT>(WM_USER + 1));

        TLoggingSubclass* Leaving = FirstLeavesFirst ? First : Second;
        TLoggingSubclass* Staying = FirstLeavesFirst ? Second : First;
        TskMainWnd* Freed = Leaving;
        // Uninstalling through the reference frees that subclass and sets Freed to nullptr. The
        // remaining subclass is then the one found and still hears messages.
        UninstallWndSubclass(Probe.Handle, true, false, Freed);
        EXPECT_EQ(Freed, nullptr);
        EXPECT_EQ(GetWndSubclass(Probe.Handle), Staying);
        Probe.Log.clear();
        Probe.Send(WM_USER + 2);
        EXPECT_EQ(Staying->Heard.back(), static_cast<UINT>(WM_USER + 2));
        EXPECT_EQ(Probe.Heard(WM_USER + 2), 1);

        // Freeing the last subclass restores the probe's own window procedure.
        Staying->Free();
        EXPECT_EQ(GetWndSubclass(Probe.Handle), nullptr);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Probe.Handle, GWLP_WNDPROC)), TProbeWindow::OwnProc());
    }
}

// The combo box's list window already carries the combo box's own handling, which reports keys to
// OnKeyDown. A skin subclass stacked on top must keep that path working, whichever of the two is
// taken away first.
TEST(SubclassFramework, AComboBoxListKeepsItsOwnSubclassBesideASkinSubclass)
{
    for (bool SkinLeavesFirst : {true, false}) {
        SCOPED_TRACE(SkinLeavesFirst ? "skin subclass leaves first" : "combo box window goes first");
        TForm* Form = MakeForm(200, 120);
        auto* Combo = Place<TComboBox>(Form, 10, 10, 120, 24);
        Combo->HandleNeeded();
        int KeysSeen = 0;
        Combo->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { ++KeysSeen; };
        HWND List = Combo->ListHandle();
        ASSERT_NE(List, nullptr);
        // The logging subclass goes on top of whatever procedure the list window already has.
        auto* Sub = static_cast<TLoggingSubclass*>(Subclass(List));

        SendMessageA(List, WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(KeysSeen, 1) << "the combo box still hears its list";
        EXPECT_EQ(Sub->Heard.back(), static_cast<UINT>(WM_KEYDOWN));

        if (SkinLeavesFirst) {
            Sub->Free();
            SendMessageA(List, WM_KEYDOWN, VK_DOWN, 0);
            EXPECT_EQ(KeysSeen, 2);
            Form->Free();
        } else {
            Form->Free();
            EXPECT_TRUE(Sub->Detached);
            Sub->Free();
        }
    }
}

// With the manager inactive, the subclass answers none of the skin commands itself. Each
// SM_SKINCMD reaches the window once, and the result is the window's 0, whatever the LParam.
TEST(SubclassFramework, WithoutAnActiveManagerEverySkinCommandGoesOnUnchanged)
{
    TActiveSkin Skin("EDIT");
    Skin.Manager->SetActive(false);
    TProbeWindow Probe;
    TskMainWnd* Sub = Subclass(Probe.Handle, Skin.Manager);
    // The manager's own address as LParam. The active-manager test shows SMC_REFRESH acts on this
    // value and passes any other value on.
    const auto Own = reinterpret_cast<intptr_t>(Skin.Manager);
    struct TCase {
        uint16_t Command;
        intptr_t LParam;
    };
    const TCase Cases[] = {{SMC_ISSKINNED, 0}, {SMC_REFRESH, Own},      {SMC_GETBGCOLOR, 0},
                           {SMC_SETNEWSKIN, Own}, {SMC_GETAPPLICATION, 0}, {SMC_GETUPDATING, 0}};
    for (const TCase& Case : Cases) {
        Probe.Log.clear();
        EXPECT_EQ(Probe.Command(Case.Command, Case.LParam), 0) << "command " << Case.Command;
        EXPECT_EQ(Probe.Heard(SM_SKINCMD, Case.Command), 1) << "command " << Case.Command;
    }
    Sub->Free();
}

// The subclass goes by the manager being active, not by the loaded flag on its skin data. With
// SkinData()->Active false, it still answers SMC_ISSKINNED with 1 and keeps that command from the
// window.
TEST(SubclassFramework, WhileANewSkinIsAnnouncedTheSubclassAlreadyAnswersTheSkinCommands)
{
    TActiveSkin Skin("EDIT");
    // The manager marks its skin loaded only once every window has heard of it.
    Skin.Manager->SkinData()->Active = false;
    TProbeWindow Probe;
    TskMainWnd* Sub = Subclass(Probe.Handle, Skin.Manager);
    EXPECT_EQ(Probe.Command(SMC_ISSKINNED, 0), 1);
    EXPECT_EQ(Probe.Heard(SM_SKINCMD, SMC_ISSKINNED), 0);
    Sub->Free();
}

// Each row gives a command and its LParam. ProbeAnswer is what the probe returns to
// SMC_GETBGCOLOR, Expected is the result seen, ReachesWindow is how often the command gets to the
// window, and Painted is the count of WM_PAINT.
TEST(SubclassFramework, WithAnActiveManagerTheSkinCommandsAnswerAsTheTableSays)
{
    TActiveSkin Skin("EDIT");
    // The section colour that SMC_GETBGCOLOR falls back on when the window answers 0.
    Skin.Section().Color = RGB(1, 2, 3);
    TProbeWindow Probe;
    TskMainWnd* Sub = Subclass(Probe.Handle, Skin.Manager);
    const auto Own = reinterpret_cast<intptr_t>(Skin.Manager);
    const auto App = reinterpret_cast<intptr_t>(Application);
    struct TCase {
        uint16_t Command;
        intptr_t LParam;
        intptr_t ProbeAnswer;
        intptr_t Expected;
        int ReachesWindow;
        UINT Painted;  // WM_PAINT messages the window gets
    };
    // SMC_REFRESH with the manager's own address repaints once without passing on; with 0x4242 it
    // passes on unanswered. SMC_GETBGCOLOR asks the window first and keeps a nonzero answer such
    // as 0x0A0B0C; on 0 it falls back to RGB(1, 2, 3). SMC_GETBG and SMC_GETUPDATING are answered
    // with 0 without reaching the window.
    const TCase Cases[] = {
        {SMC_ISSKINNED, 0, 0, 1, 0, 0},           {SMC_GETAPPLICATION, 0, 0, App, 0, 0},
        {SMC_REFRESH, Own, 0, 0, 0, 1},           {SMC_REFRESH, 0x4242, 0, 0, 1, 0},
        {SMC_GETBGCOLOR, 0, 0x0A0B0C, 0x0A0B0C, 1, 0}, {SMC_GETBGCOLOR, 0, 0, RGB(1, 2, 3), 1, 0},
        {SMC_GETUPDATING, 0, 0, 0, 0, 0},         {SMC_SETNEWSKIN, Own, 0, 0, 1, 0},
        {SMC_REMOVESKIN, Own, 0, 0, 1, 0},        {SMC_GETBG, 0x10, 0, 0, 0, 0},
        {SMC_INVALIDATECACHE, 0, 0, 0, 1, 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Command);
        Probe.Log.clear();
        Probe.BgColorAnswer = Case.ProbeAnswer;
        EXPECT_EQ(Probe.Command(Case.Command, Case.LParam), Case.Expected);
        EXPECT_EQ(Probe.Heard(SM_SKINCMD, Case.Command), Case.ReachesWindow);
        EXPECT_EQ(Probe.Heard(WM_PAINT), static_cast<int>(Case.Painted));
    }
    Sub->Free();
}

// A subclass given a control's skin data, rather than a manager, is toolkit-side. It takes the
// control's window procedure and marks the control csOpaque. It still answers skin commands
// through the manager of that skin data.
TEST(SubclassFramework, AToolkitSideSubclassTakesTheControlsWindowProcAndGivesItBack)
{
    TActiveSkin Skin("PANEL");
    TForm* Form = MakeForm(100, 80);
    auto* Box = Place<TSkinBox>(Form, 5, 5, 40, 30);
    Box->HandleNeeded();
    Box->SkinData()->SetSkinManager(Skin.Manager);
    // The manager argument is null and the skin data is given, so the manager comes from Box's
    // skin data, set just above.
    auto* Sub = New<TLoggingSubclass>(Box->Handle(), false, "PANEL", nullptr, Box->SkinData());
    EXPECT_TRUE(Sub->IsToolkitSide());
    EXPECT_EQ(GetWndSubclass(Box->Handle()), Sub);
    EXPECT_TRUE(Box->ControlStyle().Contains(csOpaque));

    Box->Messages.clear();
    EXPECT_EQ(SendCommand(Box, SMC_ISSKINNED), 1);
    // A user message passes through the subclass first and then on to the control's own message
    // handling.
    SendMessageA(Box->Handle(), WM_USER + 9, 0, 0);
    EXPECT_EQ(Sub->Heard.back(), static_cast<UINT>(WM_USER + 9));
    EXPECT_EQ(Box->Messages.back(), static_cast<uint32_t>(WM_USER + 9));

    // After Free, the control's handling gets messages directly and no subclass is found for the
    // handle.
    Sub->Free();
    Sub = nullptr;
    SendMessageA(Box->Handle(), WM_USER + 10, 0, 0);
    EXPECT_EQ(Box->Messages.back(), static_cast<uint32_t>(WM_USER + 10));
    EXPECT_EQ(GetWndSubclass(Box->Handle()), nullptr);
    Form->Free();
}

// An edit tells its form of a new text while the text message passes on; the form's
// OnChange that frees the form frees the subclass too (its adapter owns it), which must
// then read nothing more of the window.
TEST(SubclassFramework, AnOwnerFreedByTheHandlerOfItsNewTextLeavesTheSubclassUntouched)
{
    TActiveSkin Skin("EDIT");
    TForm* Form = MakeForm(160, 60);
    auto* Edit = Place<TEdit>(Form, 5, 5, 120, 24);
    Edit->HandleNeeded();
    TkCommonData* Data = subclasstest::ControlSkinData(Edit, Skin.Manager, "EDIT");
    // Passing the edit's skin data makes this subclass toolkit-side, which the ASSERT confirms
    // before the text change.
    TskMainWnd* Sub = New<TLoggingSubclass>(Edit->Handle(), false, "EDIT", nullptr, Data);
    ASSERT_TRUE(Sub->IsToolkitSide());
    // The handler frees the subclass, the data and the form while the subclass is still inside its
    // handling of the text message. FreeAndNil nulls each pointer, and the checks below rely on
    // that.
    Edit->OnChange = [&](TObject*) {
        FreeAndNil(Sub);
        FreeAndNil(Data);
        FreeAndNil(Form);
    };
    {
        // Scoped to the SetWindowTextA call alone, the span during which the subclass is freed
        // while it is still on the call stack.
        TFreedMemoryWatch Watch;
        SetWindowTextA(Edit->Handle(), "changed");
    }
    EXPECT_EQ(Form, nullptr) << "the handler ran";
    // Only if the handler never ran are the three objects still alive to be freed here.
    if (Form) {
        Sub->Free();
        Data->Free();
        Form->Free();
    }
}

// An exception thrown in the subclass's WndProc stops short of the system. A message box shows its
// text with a full stop added, the send returns 0, and later messages still reach the window.
TEST(SubclassFramework, AnExceptionInTheSubclassReachesTheHandlerNotTheSystem)
{
    TProbeWindow Probe;
    TskMainWnd* Sub = Subclass(Probe.Handle);
    // Scripts the answer to the message box the handler shows, so the test never waits on it.
    ScriptedDialogs().AnswerMessageBox(IDOK);
    EXPECT_EQ(Probe.Send(WM_USER + 66), 0);
    ASSERT_EQ(ScriptedDialogs().Calls().size(), 1u);
    EXPECT_EQ(ScriptedDialogs().Calls()[0].Text, "bad message.");
    Probe.Log.clear();
    Probe.Send(WM_USER + 3);
    EXPECT_EQ(Probe.Heard(WM_USER + 3), 1) << "the window goes on";
    Sub->Free();
}

// FindControlByHandle finds a control owned through a chain, here form to frame to box. It returns
// nullptr for a handle nothing there owns. The other helpers accept a window without a subclass
// and a null border.
TEST(SubclassFramework, SharedHelpersFindControlsAndAnswerForNilWindows)
{
    TForm* Form = MakeForm(100, 80);
    auto* Frame = New<TFrame>(Form);
    Frame->SetParent(Form);
    auto* Inner = Place<TPlainBox>(Frame, 1, 1, 10, 10);
    Inner->HandleNeeded();
    // The box is owned by the frame, which the form owns.
    EXPECT_EQ(FindControlByHandle(Inner->Handle(), Form), Inner);
    EXPECT_EQ(FindControlByHandle(reinterpret_cast<HWND>(0x1234), Form), nullptr);
    EXPECT_EQ(GetWndSubclass(Inner->Handle()), nullptr);
    EXPECT_FALSE(BorderHasStates(nullptr));
    TskMainWnd* None = nullptr;
    // Uninstalling from a window that has no subclass leaves the null reference unchanged.
    UninstallWndSubclass(Inner->Handle(), true, false, None);
    EXPECT_EQ(None, nullptr);
    Form->Free();
}

// Joining with the EDIT section sends the window one WM_THEMECHANGED, while joining with DIALOG
// sends none. In both cases freeing the subclass sends exactly one more.
TEST(SubclassFramework, OnlyADialogSectionKeepsTheWindowsVisualStyleAndFreeingGivesItBack)
{
    struct TCase {
        const char* Section;
        int SwitchedOnJoining;
    };
    for (const TCase& Case : {TCase{"EDIT", 1}, TCase{"DIALOG", 0}}) {
        SCOPED_TRACE(Case.Section);
        TProbeWindow Probe;
        TskMainWnd* Sub = Subclass(Probe.Handle, nullptr, Case.Section);
        EXPECT_EQ(Probe.Heard(WM_THEMECHANGED), Case.SwitchedOnJoining);
        Probe.Log.clear();
        Sub->Free();
        EXPECT_EQ(Probe.Heard(WM_THEMECHANGED), 1) << "the window's own style again";
    }
}

// PaintEditCache returns true in every call here. BGChanged shows whether it actually repainted,
// because only a rebuild clears the flag.
TEST(SubclassFramework, TheCacheIsRebuiltOnlyWhenStaleAndABorderColourFramesAWindowColouredFill)
{
    TActiveSkin Skin("EDIT");
    constexpr TColor Border = RGB(9, 99, 199);
    Skin.Manager->SkinData()->BorderColor = Border;
    TProbeWindow Parent;
    TProbeWindow Child(Parent.Handle, 0, 30, 20);
    std::unique_ptr<TkCommonData, TObjectDeleter> Data(New<TkCommonData>(nullptr, true));
    Data->SetSkinManager(Skin.Manager);

    // The cache isn't stale, so nothing is drawn even though a window is given.
    Data->BGChanged = false;
    EXPECT_TRUE(PaintEditCache(Data.get(), Child.Handle, true));
    EXPECT_TRUE(!Data->CacheBmp || Data->CacheBmp->Width() == 0) << "a fresh cache is kept";
    Data->BGChanged = true;
    // Stale but with no window, and then with a top-level window that has no parent to copy from:
    // both leave the flag set.
    EXPECT_TRUE(PaintEditCache(Data.get(), nullptr, true));
    EXPECT_TRUE(Data->BGChanged) << "no window, nothing painted";
    EXPECT_TRUE(PaintEditCache(Data.get(), Parent.Handle, false));
    EXPECT_TRUE(Data->BGChanged) << "a window without a parent has no background to take";

    // The height argument 12 overrides the window's own 20, so the cache is 30 x 12. Its corners
    // (0, 0) and (29, 11) take the skin's border colour, and an inner pixel such as (5, 5) takes
    // the window colour.
    EXPECT_TRUE(PaintEditCache(Data.get(), Child.Handle, true, 12));
    EXPECT_FALSE(Data->BGChanged);
    TBitmap* Cache = Data->CacheBmp.get();
    ASSERT_EQ(Cache->Width(), 30);
    EXPECT_EQ(Cache->Height(), 12) << "the height asked for";
    EXPECT_EQ(Cache->Canvas()->Pixels(0, 0), Border);
    EXPECT_EQ(Cache->Canvas()->Pixels(29, 11), Border);
    EXPECT_EQ(Cache->Canvas()->Pixels(5, 5), ColorToRGB(clWindow));
}

TEST(SubclassFramework, ABorderOfNoStatedCountIsThreeStatesWithAMaskHalfAndItsKeyedCornersShowTheParent)
{
    TActiveSkin Skin("EDIT");
    // Three cells of 4 x 4 over their mask half; the third cell's bottom-left corner pixel
    // is keyed, at the foot of the image half.
    TkMaskData Mask;
    // A 12 x 8 image. With ImageCount 0 it is read as three 4 x 4 state cells, the top half image
    // and the bottom half mask.
    Mask.Bmp = CreateBmp24(12, 8);
    FillDC(Mask.Bmp->Canvas()->Handle(), Rect(0, 0, 12, 8), clBlack);
    // Pixel (8, 3) is the bottom-left of the third cell, on the last row of the image half, and is
    // keyed with TransparentColor.
    Mask.Bmp->Canvas()->SetPixels(8, 3, TransparentColor);
    Mask.ImageCount = 0;
    // One-pixel margins on all four sides of each cell.
    Mask.WL = Mask.WT = Mask.WR = Mask.WB = 1;
    Mask.Manager = Skin.Manager;
    Skin.Manager->Images().push_back(Mask);
    TProbeWindow Parent;
    TProbeWindow Child(Parent.Handle, 0, 10, 10);
    auto* Sub = Subclass(Child.Handle, Skin.Manager);
    TkCommonData* Data = Sub->SkinData;
    // Points the subclass's border at the mask just pushed, which is the last image.
    Data->BorderIndex = static_cast<int>(Skin.Manager->Images().size()) - 1;
    Data->InitCacheBmp();
    constexpr TColor Untouched = RGB(1, 2, 3);
    const TColor ParentFill = ColorToRGB(Skin.Manager->GetGlobalColor());
    for (bool InDialog : {false, true}) {
        SCOPED_TRACE(InDialog ? "in a dialog" : "on a form");
        Data->CacheBmp->SetSize(10, 10);
        FillDC(Data->CacheBmp->Canvas()->Handle(), Rect(0, 0, 10, 10), Untouched);
        Sub->InDialog = InDialog;
        // State 2 picks the third cell, so its keyed bottom-left corner maps to (0, 9) of the 10 x
        // 10 cache. On a form that pixel takes the parent's global colour; in a dialog it keeps
        // its pixel. The unkeyed corners (0, 0) and (9, 9) stay untouched in both cases.
        EXPECT_TRUE(FillTransparentCorners(Data, 2, Sub));
        EXPECT_EQ(Data->CacheBmp->Canvas()->Pixels(0, 9), InDialog ? Untouched : ParentFill);
        EXPECT_EQ(Data->CacheBmp->Canvas()->Pixels(0, 0), Untouched);
        EXPECT_EQ(Data->CacheBmp->Canvas()->Pixels(9, 9), Untouched);
    }
    Sub->Free();
}

// A print with PRF_CHILDREN must draw each visible child once, at its own place, and leave hidden
// children out. This must hold whether the subclass is raw, toolkit-side, or hands WM_PRINT to the
// replaced procedure. Without the flag no child is printed.
TEST(SubclassFramework, APrintThatAsksForTheChildrenShowsEachVisibleChildOnceAtItsPlace)
{
    enum TKind { Raw, ToolkitSide, PassesPrintOn };
    struct TCase {
        TKind Kind;
        LPARAM Flags;
        bool ChildShown;
    };
    const TCase Cases[] = {
        {Raw, PRF_CLIENT | PRF_CHILDREN, true},
        {ToolkitSide, PRF_CLIENT | PRF_NONCLIENT | PRF_CHILDREN, true},
        {PassesPrintOn, PRF_CLIENT | PRF_CHILDREN, true},
        {Raw, PRF_CLIENT, false},
        {ToolkitSide, PRF_CLIENT | PRF_NONCLIENT, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "kind " << Case.Kind << ", flags " << Case.Flags);
        TActiveSkin Skin("PANEL");
        TForm* Form = MakeForm(200, 120);
        auto* Box = Place<TContainerBox>(Form, 5, 5, 100, 60);
        Box->SetColor(clBlue);
        auto* Child = Place<TPlainBox>(Box, 10, 12, 30, 20);
        Child->SetColor(clLime);
        auto* Hidden = Place<TPlainBox>(Box, 60, 12, 30, 20);
        Hidden->SetColor(clRed);
        Form->Show();
        Hidden->SetVisible(false);
        // Only the toolkit-side case gets skin data. The unique_ptr frees it when the iteration
        // ends, after the subclass and the form.
        std::unique_ptr<TkCommonData, TObjectDeleter> Data(
            Case.Kind == ToolkitSide ? subclasstest::ControlSkinData(Box, Skin.Manager, "PANEL") : nullptr);
        TskMainWnd* Sub = Case.Kind == PassesPrintOn
                              ? New<TPrintPassingSubclass>(Box->Handle(), false, "PANEL", Skin.Manager, nullptr)
                              : New<TskMainWnd>(Box->Handle(), false, "PANEL", Skin.Manager, Data.get());
        EXPECT_EQ(Sub->IsToolkitSide(), Case.Kind == ToolkitSide);
        Child->Messages.clear();
        Hidden->Messages.clear();
        std::unique_ptr<TBitmap, TObjectDeleter> Look(CreateBmp24(100, 60));
        SendMessageA(Box->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(Look->Canvas()->Handle()), Case.Flags);
        // Child covers x 10 to 39 and y 12 to 31, so (25, 22) lies inside it, (10, 12) is its
        // top-left pixel and (9, 11) lies just outside. (75, 22) lies inside the hidden child's
        // rectangle.
        EXPECT_EQ(Look->Canvas()->Pixels(2, 2), ColorToRGB(clBlue)) << "the box itself";
        EXPECT_EQ(Look->Canvas()->Pixels(25, 22), ColorToRGB(Case.ChildShown ? clLime : clBlue));
        EXPECT_EQ(Look->Canvas()->Pixels(10, 12), ColorToRGB(Case.ChildShown ? clLime : clBlue)) << "its corner";
        EXPECT_EQ(Look->Canvas()->Pixels(9, 11), ColorToRGB(clBlue));
        // The visible child gets exactly one WM_PRINT, so it is not drawn twice, and the hidden
        // one gets none.
        EXPECT_EQ(std::count(Child->Messages.begin(), Child->Messages.end(), uint32_t{WM_PRINT}),
                  Case.ChildShown ? 1 : 0);
        EXPECT_EQ(std::count(Hidden->Messages.begin(), Hidden->Messages.end(), uint32_t{WM_PRINT}), 0);
        EXPECT_EQ(Look->Canvas()->Pixels(75, 22), ColorToRGB(clBlue)) << "a hidden child is left out";
        Sub->Free();
        Form->Free();
    }
}

// A system control whose skin went while its subclass stays attached shows the system's own
// look: its print must show that look too, background and all.
TEST(SubclassFramework, AfterItsSkinIsRemovedASystemControlPrintsWhatTheScreenShows)
{
    // Fills a tab control with three text tabs.
    const auto Items = [](HWND W) {
        for (const char* Text : {"One", "Two", "Three"}) {
            TCITEMA Item{};
            Item.mask = TCIF_TEXT;
            Item.pszText = const_cast<char*>(Text);
            SendMessageA(W, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&Item));
        }
    };
    // Fills a tool bar with two enabled buttons that have text and no image. TB_BUTTONSTRUCTSIZE
    // is sent before TB_ADDBUTTONSA, as the common controls require.
    const auto Buttons = [](HWND W) {
        SendMessageA(W, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        TBBUTTON Added[2]{};
        for (int I = 0; I < 2; ++I) {
            Added[I].iBitmap = I_IMAGENONE;
            Added[I].idCommand = 100 + I;
            Added[I].fsState = TBSTATE_ENABLED;
            Added[I].fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
            Added[I].iString = reinterpret_cast<INT_PTR>(I ? "Close" : "Open");
        }
        SendMessageA(W, TB_ADDBUTTONSA, 2, reinterpret_cast<LPARAM>(Added));
    };
    // Each kind gives a name, a window class, extra styles, a factory for its subclass and an
    // optional filler run on the new window.
    const subclasstest::TSubclassedKind Kinds[] = {
        {"tab control", WC_TABCONTROLA, 0,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskTabControlWnd>(W, false, "EDIT", M, nullptr); },
         Items},
        // The system's own print of a tool bar leaves its divider out: a bar without one.
        {"tool bar", TOOLBARCLASSNAMEA, CCS_NORESIZE | CCS_NODIVIDER | TBSTYLE_LIST,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskToolBarWnd>(W, false, "EDIT", M, nullptr); },
         Buttons},
        {"push button", "BUTTON", BS_PUSHBUTTON,
         [](HWND W, TkSkinManager* M) -> TskMainWnd* { return New<TskBtnWnd>(W, false, "EDIT", M, nullptr); }, nullptr},
    };
    subclasstest::TPrintStage<> Stage;
    TkSkinManager* Manager = Stage.Skin.Manager;
    // A copy of the sections, so the skin can be put back after each kind clears them.
    const auto Sections = Manager->Sections();
    for (const subclasstest::TSubclassedKind& Kind : Kinds) {
        SCOPED_TRACE(Kind.Name);
        EXPECT_EQ(Stage.PrintDiffersAfter(Kind,
                                          [Manager](HWND W) {
                                              // The skin goes as its manager takes it away; the
                                              // window hears it from its form, which repaints.
                                              Manager->SkinData()->Active = false;
                                              // Clearing the sections and updating the indexes
                                              // leaves the manager with no section for the window
                                              // before the removal command arrives.
                                              Manager->Sections().clear();
                                              Manager->UpdateCommonIndexes();
                                              SendMessageA(W, SM_SKINCMD, SkinCommandWParam(SMC_REMOVESKIN),
                                                           reinterpret_cast<LPARAM>(Manager));
                                              RedrawWindow(W, nullptr, nullptr,
                                                           RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
                                              // Once painted, the window leaves no paint waiting in
                                              // the thread's queue.
                                              EXPECT_TRUE(PumpUntil(
                                                  [] { return (HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT) == 0; },
                                                  2000));
                                              // The subclass must stay attached, so the print
                                              // still passes through a subclass that no longer has
                                              // a skin.
                                              ASSERT_NE(GetWndSubclass(W), nullptr) << "the subclass stays";
                                          }),
                  "");
        // The skin comes back for the next kind.
        Manager->Sections() = Sections;
        Manager->SkinData()->Active = true;
        Manager->UpdateCommonIndexes();
    }
}

namespace {
// A toolkit box whose picture is shaded from blue at its left to red at its right as its
// own DC lays it out (a mirrored box shows it mirrored, as every skinned parent shows its
// picture) and lent to its children as their background.
class TShadedBox : public TImageParent {
    TARN_CLASS(TShadedBox, TImageParent)
public:
    explicit TShadedBox(TComponent* AOwner) : TImageParent(AOwner) {}
    void Shade()
    {
        // One column per x. Red rises by 255 * X / Width while blue falls by the same amount. For
        // a 280-wide box, column 0 is RGB(0, 40, 255) and column 140 is RGB(127, 40, 128).
        Picture.reset(CreateBmp24(Width(), Height()));
        for (int X = 0; X < Width(); ++X)
            FillDC(Picture->Canvas()->Handle(), Rect(X, 0, X + 1, Height()),
                   RGB(255 * X / Width(), 40, 255 - 255 * X / Width()));
        // Paint draws Image, and here it points at the shaded picture this box owns.
        Image = Picture.get();
    }

protected:
    void Paint() override
    {
        // Copies the picture to the DC's origin, so in a mirrored layout the DC's own mirroring
        // decides where the picture lands.
        if (Image)
            BitBlt(Canvas()->Handle(), 0, 0, Image->Width(), Image->Height(), Image->Canvas()->Handle(), 0, 0, SRCCOPY);
    }

private:
    std::unique_ptr<TBitmap, TObjectDeleter> Picture;
};

// A skin whose sections of the tab control, its pages, the tool bars and the group box are wholly
// transparent: each of those windows shows nothing but its parent's picture beneath it.
struct TSeeThroughSkin : TActiveSkin {
    // Starts from a PAGECONTROL skin and adds bare CHECKBOX, TOOLBAR and GROUPBOX sections. It
    // then gives every section full normal and hot transparency. UpdateCommonIndexes is called
    // after the section list changes, as the print test does too.
    TSeeThroughSkin() : TActiveSkin("PAGECONTROL")
    {
        for (const char* Name : {"CHECKBOX", "TOOLBAR", "GROUPBOX"}) {
            TkGeneralData Section;
            Section.ClassName = Name;
            Manager->Sections().push_back(Section);
        }
        for (TkGeneralData& Section : Manager->Sections())
            Section.Transparency = Section.HotTransparency = 100;
        Manager->UpdateCommonIndexes();
    }
};
}

// A subclassed window of each kind that lets its parent show through shows the parent's
// picture beneath it, on a left-to-right form and on a mirrored one (where the parent shows
// its picture mirrored and the window sits at its mirror place).
TEST(SubclassBackground, EachKindShowsItsParentsPictureBeneathItInEitherLayout)
{
    // For each kind and layout, the box is captured from the screen once with the subclassed
    // window shown and once with it hidden. Every pixel of the window's rectangle outside the tabs
    // must match between the two captures.
    enum class TKind { TabControl, Page, ToolBar, DialogToolBar, GroupBox };
    const std::pair<const char*, TKind> Kinds[] = {{"tab control", TKind::TabControl},
                                                   {"page", TKind::Page},
                                                   {"tool bar", TKind::ToolBar},
                                                   {"dialog tool bar", TKind::DialogToolBar},
                                                   {"group box", TKind::GroupBox}};
    for (const auto& [Name, Kind] : Kinds)
        for (const bool Mirrored : {false, true}) {
            SCOPED_TRACE(std::string(Name) + (Mirrored ? ", mirrored" : ", left to right"));
            TSeeThroughSkin Skin;
            TForm* Form = MakeForm(320, 220);
            if (Mirrored)
                skinprint::LayOutRightToLeft(Form);
            auto* Box = Place<TShadedBox>(Form, 10, 10, 280, 170);
            Box->Shade();
            TkCommonData* Data = nullptr;
            TskMainWnd* Sub = nullptr;
            std::unique_ptr<TProbeWindow> Page;
            // Checked is the window whose rectangle is compared. Hidden is the window hidden for
            // the second capture; the two differ only for a page.
            HWND Checked = nullptr;
            HWND Hidden = nullptr;
            // The tabs, in the window's own places, are left out of the comparison.
            std::vector<TRect> Tabs;
            Form->Show();
            switch (Kind) {
            case TKind::TabControl:
            case TKind::Page: {
                auto* Control = Place<TTabControl>(Box, 20, 16, 200, 140);
                Control->Tabs()->Add("One");
                Control->Tabs()->Add("Two");
                Control->SetTabIndex(0);
                // Skin data built for the tab control, freed by the test after the form.
                Data = subclasstest::ControlSkinData(Control, Skin.Manager, "PAGECONTROL");
                Hidden = Checked = Control->Handle();
                // Records both tab rectangles, with TabRect's second argument true only for tab 0,
                // the selected one.
                if (Kind == TKind::TabControl) {
                    auto* Tab = New<TskTabControlWnd>(Checked, false, "PAGECONTROL", nullptr, Data);
                    for (int I = 0; I < 2; ++I)
                        Tabs.push_back(Tab->TabRect(I, I == 0));
                    Sub = Tab;
                    break;
                }
                Sub = New<TskPageControlWnd>(Checked, false, "PAGECONTROL", nullptr, Data);
                // A probe child of the tab control stands in as the page. After the tab control
                // gets WM_NCPAINT, the page must have a subclass of its own.
                Page = std::make_unique<TProbeWindow>(Checked, 0, 150, 80);
                SetWindowPos(Page->Handle, nullptr, 12, 40, 150, 80, SWP_NOZORDER);
                SendMessageA(Checked, WM_NCPAINT, 1, 0);
                ASSERT_NE(GetWndSubclass(Page->Handle), nullptr);
                // The page's rectangle is compared, while hiding still takes away the whole tab
                // control.
                Checked = Page->Handle;
                break;
            }
            case TKind::ToolBar: {
                auto* Bar = Place<TToolBar>(Box, 0, 0, 150, 30);
                Bar->SetAlign(alNone);
                Bar->SetEdgeBorders({});
                // Alignment is turned off and the bounds set again, so the bar sits at (30, 40)
                // rather than where its alignment put it.
                Bar->SetBounds(30, 40, 150, 30);
                Data = subclasstest::ControlSkinData(Bar, Skin.Manager, "TOOLBAR");
                Hidden = Checked = Bar->Handle();
                Sub = New<TskToolBarKitWnd>(Checked, false, "TOOLBAR", nullptr, Data);
                break;
            }
            case TKind::DialogToolBar:
                // A system tool bar with no toolkit control behind it, so its subclass takes the
                // manager directly.
                Hidden = Checked =
                    CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NODIVIDER, 30,
                                    40, 150, 30, Box->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
                Sub = New<TskToolBarWnd>(Checked, false, "TOOLBAR", Skin.Manager, nullptr);
                break;
            case TKind::GroupBox:
                Hidden = Checked = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 30, 40, 150,
                                                   60, Box->Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
                Sub = New<TskGroupBoxWnd>(Checked, false, "GROUPBOX", Skin.Manager, nullptr);
                break;
            }
            // The window under test must follow the form's mirroring, or the mirrored case would
            // test nothing.
            ASSERT_EQ(IsMirroredWindow(Checked), Mirrored);
            RedrawWindow(Box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            Pump();
            // Screen captures need the form in front.
            ASSERT_TRUE(BringToFront(Form->Handle()));
            // Both captures cover the box's whole window, so the checked rectangle is made
            // relative to the box's window rectangle below.
            const TPixels With = ScreenPixels(Box->Handle(), TPrintArea::Window);
            ShowWindow(Hidden, SW_HIDE);
            Pump();
            const TPixels Beneath = ScreenPixels(Box->Handle(), TPrintArea::Window);
            RECT Outer{};
            RECT Inner{};
            GetWindowRect(Box->Handle(), &Outer);
            GetWindowRect(Checked, &Inner);
            OffsetRect(&Inner, -Outer.left, -Outer.top);
            // The shade must differ across the window's width, or a background taken from the
            // wrong place could still match.
            ASSERT_NE(Beneath.At(Inner.left, Inner.top), Beneath.At(Inner.right - 1, Inner.top)) << "the shade";
            const int Width = Inner.right - Inner.left;
            // Tab rectangles are in the window's own coordinates, so in a mirrored layout X is
            // flipped across the width. Each rectangle is grown by 2 pixels on every side before
            // the test.
            auto OnATab = [&](int X, int Y) {
                const int Own = Mirrored ? Width - 1 - X : X;
                return std::any_of(Tabs.begin(), Tabs.end(), [&](TRect T) {
                    InflateRect(T, 2, 2);
                    return PtInRect(T, Point(Own, Y));
                });
            };
            int Differ = 0;
            int Compared = 0;
            for (int Y = Inner.top; Y < Inner.bottom; ++Y)
                for (int X = Inner.left; X < Inner.right; ++X) {
                    if (OnATab(X - Inner.left, Y - Inner.top))
                        continue;
                    ++Compared;
                    Differ += With.At(X, Y) != Beneath.At(X, Y);
                }
            // On failure, reports the count and the pixel pair four rows above the rectangle's
            // bottom-left corner.
            EXPECT_EQ(Differ, 0) << "of " << Compared << " pixels differ from the parent's beneath, the first left one "
                                 << std::hex << With.At(Inner.left, Inner.bottom - 4) << " against "
                                 << Beneath.At(Inner.left, Inner.bottom - 4);
            // Cleanup order: the subclass first, then the page probe, the raw system windows, the
            // form, and the toolkit-side data last.
            Sub->Free();
            Page.reset();
            if (Kind == TKind::DialogToolBar || Kind == TKind::GroupBox)
                DestroyWindow(Checked);
            Form->Free();
            if (Data)
                Data->Free();
        }
}

// Asking for a frame refresh at installation matters to the scroll-bar subclass only.
TEST(SubclassFramework, OnlyTheScrollBarSubclassRefreshesTheFrameWhenAsked)
{
    // Only the scroll-bar subclass combined with a requested frame refresh produces a
    // WM_NCCALCSIZE at install.
    struct TCase {
        bool ScrollBars, RepaintFrame;
        bool Refreshed;
    } Cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.ScrollBars ? "scroll bars" : "base") +
                     (Case.RepaintFrame ? ", refresh asked" : ""));
        TProbeWindow Probe;
        TskMainWnd* Sub =
            Case.ScrollBars
                ? static_cast<TskMainWnd*>(New<TskScrollWnd>(Probe.Handle, Case.RepaintFrame, "EDIT", nullptr, nullptr))
                : New<TLoggingSubclass>(Probe.Handle, Case.RepaintFrame, "EDIT", nullptr, nullptr);
        // A WM_NCCALCSIZE reaching the probe is taken as the sign that the frame was refreshed.
        EXPECT_EQ(Probe.Heard(WM_NCCALCSIZE) > 0, Case.Refreshed);
        Sub->Free();
    }
}
