/*
 * Tests the skinned splitter TkSplitter on a live form. They cover how it is built, how a mouse
 * press holds the application's hints until the press ends, how it answers skin commands, and how
 * it paints and prints in each state. They also cover what happens when caller handlers disable,
 * hide or free it, its panel, its form or the control it drags. Most tests build a
 * TSplitterOnForm, post or send mouse messages to the form's window and pump the queue so the
 * splitter sees them. Tests that need the real pointer bring the form to the front first. Steps in
 * which handlers free objects run inside a TFreedMemoryWatch scope.
 */
#include "Components/skins/tools/kSplitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "Components/skins/core/kMessages.h"
#include "Components/skins/core/kSectionRules.h"
#include "Components/skins/tools/kSpeedButton.h"
#include "platform/stdctrls/StdCtrls.h"
#include "tests/Components/skins/SkinCommandSenders.h"
#include "tests/Components/skins/SkinnedControlsFixture.h"
#include "tests/Components/skins/SkinnedLookFixture.h"
#include "tests/Components/skins/SkinnedPrintFixture.h"
#include "tests/support/ChangedWhileShown.h"
#include "tests/support/FreedMemory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PressCut.h"
#include "tests/support/RealInput.h"
#include "tests/support/SecondWindow.h"
#include "tests/support/ShownLook.h"

namespace {
// A 300 by 120 form with an 80-pixel panel aligned left and a 6-pixel splitter aligned left beside
// it at x 80, so dragging the splitter resizes that panel. Hints are switched on only after the
// form is shown and pumped, so every test starts with them enabled.
struct TSplitterOnForm {
    TSplitterOnForm()
    {
        Form = MakeForm(300, 120);
        Left = Place<TPanel>(Form, 0, 0, 80, 120);
        Left->SetAlign(alLeft);
        Splitter = Place<TkSplitter>(Form, 80, 0, 6, 120);
        Splitter->SetAlign(alLeft);
        Form->Show();
        Pump();
        Application->SetShowHint(true);
    }
    // Hints are switched back on after the form is freed, so a test that leaves them held does not
    // carry that into the next test.
    ~TSplitterOnForm()
    {
        Form->Free();
        Application->SetShowHint(true);
    }
    // Posts the message to the form's window at form coordinates two pixels inside the splitter's
    // left edge. With the splitter at x 80, that is x 82. MK_LBUTTON is set only for a press, so a
    // posted release carries no button. Pumping delivers the message before the caller checks
    // anything.
    void Mouse(uint32_t Msg, int Y)
    {
        PostMessageA(Form->Handle(), Msg, Msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                     MAKELPARAM(Splitter->Left() + 2, Y));
        Pump();
    }
    TForm* Form;
    TPanel* Left;
    TkSplitter* Splitter;
};
}

// A splitter made in code already holds its skin data: the splitter kind, the "SPLITTER" section
// and no cached bitmap yet. It is opaque, and its 6-pixel width survives alignment.
TEST(kSplitter, ACodeMadeSplitterCarriesItsSkinState)
{
    TSplitterOnForm Fixture;
    EXPECT_EQ(Fixture.Splitter->Width(), 6);
    EXPECT_EQ(Fixture.Splitter->SkinData()->ControlKind, ckSplitter);
    EXPECT_EQ(Fixture.Splitter->SkinData()->SkinSection(), "SPLITTER");
    EXPECT_EQ(Fixture.Splitter->SkinData()->CacheBmp, nullptr);
    EXPECT_TRUE(Fixture.Splitter->ControlStyle().Contains(csOpaque));
}

// Each case makes a fresh fixture and ends the same press a different way: a release,
// WM_CANCELMODE taking the capture, or freeing the splitter while pressed. While the press lasts
// the application's hints are off. Afterwards they must be on and no longer held.
TEST(kSplitter, HintsAreHeldFromAPressUntilItEnds)
{
    struct TCase {
        const char* Name;
        std::function<void(TSplitterOnForm&)> End;
    };
    const TCase Cases[] = {
        {"release", [](TSplitterOnForm& F) { F.Mouse(WM_LBUTTONUP, 40); }},
        {"capture lost", [](TSplitterOnForm& F) { SendMessageA(F.Form->Handle(), WM_CANCELMODE, 0, 0); }},
        {"splitter freed", [](TSplitterOnForm& F) { F.Splitter->Free(); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSplitterOnForm Fixture;
        Fixture.Mouse(WM_LBUTTONDOWN, 40);
        EXPECT_TRUE(Fixture.Splitter->SplitterPressed());
        EXPECT_FALSE(Application->ShowHint());
        C.End(Fixture);
        EXPECT_TRUE(Application->ShowHint());
        EXPECT_FALSE(HintsHeld());
    }
}

// A press whose mouse another window takes, or that the focus leaves, ends: the hints come
// back and a later release resizes nothing. One slid off is a drag, resized at its release.
TEST(kSplitter, APressEndedWithoutItsReleaseGivesTheHintsBack)
{
    // One second window serves every way of ending a press, each on a fresh fixture.
    TSecondWindow Second;
    for (const TPressEnd How : AllPressEnds) {
        SCOPED_TRACE(PressEndName(How));
        TSplitterOnForm Fixture;
        int Moved = 0;
        Fixture.Splitter->OnMoved = [&Moved](TObject*) { ++Moved; };
        ASSERT_TRUE(BringToFront(Fixture.Form->Handle()));
        const POINT Press{Fixture.Splitter->Left() + 2, 40};
        // The press starts two pixels inside the splitter and may end 40 pixels to the right. Only
        // a slide-off counts as a drag, so the panel grows from 80 to 80 + 40 = 120 and OnMoved
        // fires once. Every other ending leaves it at 80 with no OnMoved.
        Second.PressAndEnd(How, Fixture.Form->Handle(), Press, {Press.x + 40, 40});
        EXPECT_TRUE(Application->ShowHint());
        EXPECT_FALSE(HintsHeld());
        EXPECT_FALSE(Fixture.Splitter->SplitterPressed());
        const bool Dragged = How == TPressEnd::SlidOff;
        EXPECT_EQ(Fixture.Left->Width(), Dragged ? 120 : 80);
        EXPECT_EQ(Moved, Dragged ? 1 : 0);
    }
}

// A zero-width panel placed right of the splitter is moved to the splitter's left edge by the
// press alone. The release at the end keeps the press from outliving the test.
TEST(kSplitter, APressBringsACollapsedSiblingToItsEdge)
{
    TSplitterOnForm Fixture;
    auto* Collapsed = Place<TPanel>(Fixture.Form, 200, 10, 0, 50);
    Fixture.Mouse(WM_LBUTTONDOWN, 40);
    EXPECT_EQ(Collapsed->Left(), Fixture.Splitter->Left());
    Fixture.Mouse(WM_LBUTTONUP, 40);
}

// Each sender supplies its own lParam and says whether the command comes from the splitter's own
// skin manager. SMC_ISSKINNED must answer 1 and SMC_GETAPPLICATION the Application pointer whoever
// asks.
TEST(kSplitter, AnswersTheSkinCommandsOnItsPlainPath)
{
    TSkinCommandSenders Senders;
    for (const TSkinCommandSender& C : Senders.All()) {
        SCOPED_TRACE(C.Name);
        TSplitterOnForm Fixture;
        auto Send = [&Fixture](uint16_t Command, intptr_t LParam) {
            return Fixture.Splitter->Perform(SM_SKINCMD, SkinCommandWParam(Command, 0), LParam);
        };
        EXPECT_EQ(Send(SMC_ISSKINNED, C.Param), 1);
        EXPECT_EQ(Send(SMC_GETAPPLICATION, C.Param), reinterpret_cast<intptr_t>(Application));
        for (const uint16_t Command : {SMC_SETNEWSKIN, SMC_REMOVESKIN, SMC_REFRESH}) {
            // BGChanged is cleared before each command so the check sees only what that one
            // command set.
            Fixture.Splitter->SkinData()->BGChanged = false;
            Send(Command, C.Param);
            // Its own manager's new skin and refresh mark the image stale; another's are ignored.
            EXPECT_EQ(Fixture.Splitter->SkinData()->BGChanged, C.Own && Command != SMC_REMOVESKIN) << Command;
        }
    }
}

TEST(kSplitter, TheTestSkinShowsItsSectionInEachState)
{
    skinlook::TSkinnedLook Skin;
    TSplitterOnForm Fixture;
    TkSplitter* Splitter = Fixture.Splitter;
    // The width of 20 leaves x 1 on the border and x 10 well inside, so each state's border and
    // inner colour can be read apart.
    Splitter->SetWidth(20);
    Splitter->SetResizeStyle(rsUpdate);
    ASSERT_TRUE(Splitter->SkinData()->Skinned());
    struct TCase {
        const char* Name;
        std::function<void(TSplitterOnForm&)> Enter;
        int State;
        TColor Inside;
    };
    const TCase Cases[] = {
        {"normal", [](TSplitterOnForm&) {}, 0, TColor(0x112233)},
        {"hot", [](TSplitterOnForm& F) { F.Splitter->Perform(CM_MOUSEENTER, 0, 0); }, 1, TColor(0x4466AA)},
        {"pressed", [](TSplitterOnForm& F) { F.Mouse(WM_LBUTTONDOWN, 60); }, 2, TColor(0x4466AA)},
    };
    // The cases run in order on one fixture, so each state builds on the last: the pointer stays
    // entered when the press comes. That is why hot and pressed share the same inner colour here.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Enter(Fixture);
        EXPECT_EQ(skinlook::PaintedPixel(Splitter, 1, 60), skinlook::BorderOfState(C.State));
        EXPECT_EQ(skinlook::PaintedPixel(Splitter, 10, 60), C.Inside);
    }
    // The press is released first so the OnPaint check below paints the still splitter.
    Fixture.Mouse(WM_LBUTTONUP, 60);
    // OnPaint draws over the skinned look too.
    int Painted = 0;
    Splitter->OnPaint = [&Painted](TObject*) { ++Painted; };
    // Reading one pixel forces one paint, so Painted counts exactly the handler calls of that
    // paint.
    skinlook::PaintedPixel(Splitter, 10, 60);
    EXPECT_EQ(Painted, 1);
    Splitter->OnPaint = nullptr;

    // With the skin removed the splitter is no longer skinned, and its inner pixel must no longer
    // be the skin's hot colour.
    Skin.Remove();
    EXPECT_FALSE(Splitter->SkinData()->Skinned());
    EXPECT_NE(skinlook::PaintedPixel(Splitter, 10, 60), TColor(0x4466AA));
}

// With the real pointer: OnMouseDown may disable or hide the splitter. The press ends there:
// the mouse is let go, the pointer's moves drag nothing, no line stays drawn, the release
// moves nothing, the hints come back, and the splitter back again shows no press; the form's
// next click reaches another button.
TEST(kSplitter, APressWhoseHandlerDisablesOrHidesTheSplitterDragsNothing)
{
    skinlook::TSkinnedLook Skin;
    for (const TResizeStyle Style : {rsUpdate, rsLine}) {
        for (const bool Hides : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (Style == rsUpdate ? "updating" : "a line") << (Hides ? ", hidden" : ", disabled"));
            TSplitterOnForm Fixture;
            TkSplitter* Splitter = Fixture.Splitter;
            Splitter->SetWidth(20);
            Splitter->SetResizeStyle(Style);
            // A button to the right, used at the end to prove the form's next click reaches it and
            // not the splitter.
            TNextButton Next(Fixture.Form, 200, 40);
            int Moved = 0;
            Splitter->OnMoved = [&Moved](TObject*) { ++Moved; };
            // The handler disables or hides the splitter inside its own mouse-down, before any
            // drag can start.
            Splitter->OnMouseDown = [Splitter, Hides](TObject*, TMouseButton, TShiftState, int, int) {
                DisableOrHide(Splitter, Hides);
            };
            Pump();
            ASSERT_TRUE(Splitter->SkinData()->Skinned());
            const HWND Wnd = Fixture.Form->Handle();
            const int Width = Fixture.Left->Width();
            // The pixel 60 pixels right of the splitter, read before the press, shows whether a
            // resize or a drawn line ever reached it.
            const TColor Beyond = ShownPixel(Wnd, {Splitter->Left() + 60, 100});
            ASSERT_TRUE(BringToFront(Wnd));
            PressAt(Wnd, {Splitter->Left() + 5, 60});
            // Right after the press the form must not hold the mouse capture and the splitter must
            // show no press.
            EXPECT_NE(GetCapture(), Wnd) << "held";
            EXPECT_FALSE(Splitter->SplitterPressed()) << "held";
            MoveTo(Wnd, {Splitter->Left() + 60, 60});
            TakeThePointer();
            EXPECT_EQ(Fixture.Left->Width(), Width) << "moved while held";
            EXPECT_EQ(ShownPixel(Wnd, {Splitter->Left() + 60, 100}), Beyond) << "moved while held";
            // Once released, the panel keeps its width, OnMoved never ran and the hints are back
            // and no longer held.
            ReleaseButton();
            TakeThePointer();
            EXPECT_EQ(Fixture.Left->Width(), Width);
            EXPECT_EQ(Moved, 0);
            EXPECT_FALSE(HintsHeld());
            EXPECT_TRUE(Application->ShowHint());
            // The handler is cleared so bringing the splitter back does not cut its next press
            // again.
            Splitter->OnMouseDown = nullptr;
            // Once back and enabled with the pointer elsewhere, it must paint its normal border,
            // state 0, not a leftover press.
            BackAgainWithThePointerAway(Splitter);
            EXPECT_FALSE(Splitter->SplitterPressed());
            EXPECT_EQ(ShownPixel(Splitter, {1, 60}), skinlook::BorderOfState(0));
            EXPECT_TRUE(Next.ClickedByThePointer());
        }
    }
}

// OnMouseDown may disable or hide a panel holding the splitter, or its form: the press ends as
// if the splitter itself were cut, and the pointer's moves drag nothing.
TEST(kSplitter, APressWhoseHandlerCutsItsPanelOrFormDragsNothing)
{
    skinlook::TSkinnedLook Skin;
    // Each cut is tried on the outer panel and then on the form. The splitter sits two panels
    // deep, inside Inner inside Outer.
    for (const bool CutsForm : {false, true})
        for (const TPressCut Cut : PressCutsFor(CutsForm)) {
            SCOPED_TRACE(testing::Message() << (CutsForm ? "the form " : "the outer panel ") << PressCutName(Cut));
            TForm* Form = MakeForm(300, 120);
            auto* Outer = Place<TPanel>(Form, 0, 0, 280, 120);
            auto* Inner = Place<TPanel>(Outer, 2, 2, 276, 116);
            auto* Left = Place<TPanel>(Inner, 0, 0, 80, 116);
            Left->SetAlign(alLeft);
            auto* Splitter = Place<TkSplitter>(Inner, 80, 0, 6, 116);
            Splitter->SetAlign(alLeft);
            Splitter->SetResizeStyle(rsUpdate);
            int Moved = 0;
            Splitter->OnMoved = [&Moved](TObject*) { ++Moved; };
            // The handler cuts either the form or the outer panel, never the splitter or its
            // direct parent.
            TControl* CutOne = CutsForm ? static_cast<TControl*>(Form) : Outer;
            Splitter->OnMouseDown = [CutOne, Cut](TObject*, TMouseButton, TShiftState, int, int) {
                CutPress(CutOne, Cut);
            };
            Form->Show();
            ASSERT_TRUE(BringToFront(Form->Handle()));
            const int Width = Left->Width();
            bool Held = true;
            bool Pressed = true;
            // The callback runs mid-drag and samples whether any window holds the capture and
            // whether the splitter still shows a press. Both start true, so a callback that never
            // runs also fails the test.
            DragOnScreen(Inner->Handle(), {Splitter->Left() + 3, 60}, {Splitter->Left() + 60, 60}, [&] {
                Held = GetCapture() != nullptr;
                Pressed = Splitter->SplitterPressed();
            });
            Pump();
            EXPECT_FALSE(Held);
            EXPECT_FALSE(Pressed);
            EXPECT_EQ(Left->Width(), Width);
            EXPECT_EQ(Moved, 0);
            EXPECT_TRUE(Application->ShowHint());
            // This test frees each form itself, because no fixture owns it.
            Form->Free();
        }
    // No fixture destructor runs here, so the pointer is moved away and the hints switched on by
    // hand.
    RestAway();
    Application->SetShowHint(true);
}

// The control a splitter drags may be freed while the button is held (a timer's handler, say):
// the drag ends there, its line taken off the form, and the release sizes nothing. The form
// then shows what it paints, plain or skinned, in each resize style.
TEST(kSplitter, ItsControlFreedDuringADragEndsTheDragWithoutALineLeft)
{
    for (const bool Skinned : {false, true})
        for (const auto& [Style, StyleName] :
             {std::pair{rsLine, "a line"}, std::pair{rsPattern, "a pattern"}, std::pair{rsUpdate, "updating"}}) {
            SCOPED_TRACE(testing::Message() << (Skinned ? "skinned, " : "plain, ") << StyleName);
            // The skin exists only when skinned, so one body covers both plain and skinned runs.
            std::optional<skinlook::TSkinnedLook> Skin;
            if (Skinned)
                Skin.emplace();
            TSplitterOnForm Fixture;
            TkSplitter* Splitter = Fixture.Splitter;
            Splitter->SetWidth(20);
            Splitter->SetResizeStyle(Style);
            int Moved = 0;
            Splitter->OnMoved = [&Moved](TObject*) { ++Moved; };
            Pump();
            ASSERT_EQ(Splitter->SkinData()->Skinned(), Skinned);
            const HWND Wnd = Fixture.Form->Handle();
            ASSERT_TRUE(BringToFront(Wnd));
            bool Dragging = false;
            {
                // The watch scope covers the whole drag, including the step that frees the dragged
                // panel.
                TFreedMemoryWatch Watch;
                DragAt(Wnd, {Splitter->Left() + 5, 60}, {Splitter->Left() + 60, 60}, [&] {
                    // Records that the splitter really was resizing the left panel at the moment
                    // that panel is freed.
                    Dragging = Splitter->ResizedControl() == Fixture.Left;
                    Fixture.Left->Free();
                    Pump();
                });
                TakeThePointer();
            }
            EXPECT_TRUE(Dragging);
            // After the free, the splitter holds no resized control, fires no OnMoved, keeps no
            // capture and shows no press.
            EXPECT_EQ(Splitter->ResizedControl(), nullptr);
            EXPECT_EQ(Moved, 0);
            EXPECT_EQ(GetCapture(), nullptr);
            EXPECT_FALSE(Splitter->SplitterPressed());
            // The image shown now is compared with the form's current look, so any line left on
            // the screen shows as differing pixels.
            const std::vector<uint32_t> Shown = ShownImage(Fixture.Form);
            EXPECT_TRUE(ShowsItsCurrentLook(Fixture.Form))
                << DifferingPixels(Shown, ShownImage(Fixture.Form)) << " pixels of the form differ";
        }
    RestAway();
}

// Every print of the skinned splitter, through the holder it stands in, and its own PaintTo
// give what the screen shows: still, hot, pressed, drawn over by its handler, disabled, right
// to left and on a mirrored form.
TEST(kSplitter, EveryPrintShowsWhatTheScreenShowsInEachState)
{
    struct TCase {
        const char* Name;
        std::function<void(TkSplitter*)> Enter;
    };
    const TCase Cases[] = {
        {"still", [](TkSplitter*) {}},
        {"hot", [](TkSplitter* Splitter) { Splitter->Perform(CM_MOUSEENTER, 0, 0); }},
        {"pressed",
         [](TkSplitter* Splitter) {
             // After PutInHolder the splitter's parent is the holder, so x 2 in its coordinates
             // lands inside the splitter.
             PostMessageA(Splitter->Parent()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 60));
             Pump();
         }},
        {"drawn over by its handler",
         [](TkSplitter* Splitter) {
             Splitter->OnPaint = [Splitter](TObject*) {
                 Splitter->Canvas()->Brush()->SetColor(clRed);
                 Splitter->Canvas()->FillRect({2, 2, 8, 20});
             };
             Splitter->Invalidate();
         }},
        {"on a mirrored form", [](TkSplitter* Splitter) { skinprint::LayOutRightToLeft(Splitter->Parent()); }},
        {"disabled", [](TkSplitter* Splitter) { Splitter->SetEnabled(false); }},
        {"right to left", [](TkSplitter* Splitter) { Splitter->SetBiDiMode(bdRightToLeft); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        skinlook::TSkinnedLook Skin;
        TSplitterOnForm Fixture;
        TkSplitter* Splitter = Fixture.Splitter;
        Splitter->SetWidth(20);
        skinprint::PutInHolder(Splitter);
        Pump();
        ASSERT_TRUE(Splitter->SkinData()->Skinned());
        C.Enter(Splitter);
        Pump();
        // Both helpers return an empty string when every print matches the screen, so their joined
        // result must be empty.
        EXPECT_EQ(skinprint::WindowlessPrintsDifferFromScreen(Splitter) +
                      skinprint::PrintsThroughOthersDiffer(Splitter->Parent()),
                  "");
        // A release after each case keeps the pressed case from leaving a press behind.
        PostMessageA(Splitter->Parent()->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 60));
        Pump();
    }
}

// A caller's OnMouseDown, OnMouseUp or OnMoved may free the splitter, or its form, plain or
// skinned: it is touched no more, and the hints its press held come back.
TEST(kSplitter, AHandlerThatFreesTheSplitterOrItsFormIsTheLastToTouchIt)
{
    // Three events, plain or skinned, with or without the form: twelve runs in all.
    enum TEvent { evDown, evUp, evMoved };
    for (const bool Skinned : {false, true})
        for (const bool WithForm : {false, true})
            for (const TEvent Event : {evDown, evUp, evMoved}) {
                SCOPED_TRACE(testing::Message()
                             << (Skinned ? "skinned" : "plain") << ", event " << Event << (WithForm ? ", form" : ""));
                std::optional<skinlook::TSkinnedLook> Skin;
                if (Skinned)
                    Skin.emplace();
                TSplitterOnForm F;
                F.Splitter->SetResizeStyle(rsUpdate);
                ASSERT_EQ(F.Splitter->SkinData()->Skinned(), Skinned);
                TForm* Form = F.Form;
                TkSplitter* Splitter = F.Splitter;
                // The checks below rely on FreeingHandler leaving Splitter null, and Form null too
                // when the form is freed with it.
                const auto Frees = WithForm ? std::function<void()>(FreeingHandler(Splitter, Form))
                                            : std::function<void()>(FreeingHandler(Splitter));
                switch (Event) {
                case evDown: Splitter->OnMouseDown = [Frees](auto&&...) { Frees(); }; break;
                case evUp: Splitter->OnMouseUp = [Frees](auto&&...) { Frees(); }; break;
                case evMoved: Splitter->OnMoved = [Frees](TObject*) { Frees(); }; break;
                }
                const HWND Wnd = Form->Handle();
                {
                    TFreedMemoryWatch Watch;
                    // x 82 is two pixels inside the splitter at x 80. Sending, not posting, runs
                    // each handler before the next message. The move and the release are sent only
                    // while the form's window still exists.
                    SendMessageA(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(82, 40));
                    if (IsWindow(Wnd))
                        SendMessageA(Wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 40));
                    if (IsWindow(Wnd))
                        SendMessageA(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(100, 40));
                    Pump();
                }
                EXPECT_EQ(Splitter, nullptr);
                EXPECT_TRUE(Application->ShowHint());
                EXPECT_FALSE(HintsHeld());
                // The fixture frees the form it made, unless the handler did.
                if (!Form)
                    F.Form = MakeForm(10, 10);
                // Drops any capture a run that ended mid-press may have left.
                ReleaseCapture();
            }
}

// The pointer's coming and leaving are the caller's code: either handler may free the skinned
// splitter, which is then touched no more, whether its freed memory is spoiled or kept.
TEST(kSplitter, ASkinnedSplitterFreedByAHandlerOfThePointerIsNotUsedAfterwards)
{
    // Freed memory is either spoiled or kept as it was, and the freeing handler is either the
    // entering one or the leaving one: four runs.
    for (const TFreedMemoryMode Mode : {fmPoison, fmKeepContents})
        for (const bool Leaving : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (Leaving ? "leaving" : "coming") << (Mode == fmPoison ? ", spoiled" : ", kept"));
            skinlook::TSkinnedLook Skin;
            TSplitterOnForm F;
            TkSplitter* Splitter = F.Splitter;
            ASSERT_TRUE(Splitter->SkinData()->Skinned());
            if (Leaving)
                Splitter->OnMouseLeave = FreeingHandler(Splitter);
            else
                Splitter->OnMouseEnter = FreeingHandler(Splitter);
            {
                TFreedMemoryWatch Watch(Mode);
                // Performing the enter or leave message on the splitter runs the freeing handler
                // inside the watch scope.
                Splitter->Perform(Leaving ? CM_MOUSELEAVE : CM_MOUSEENTER, 0, 0);
            }
            EXPECT_EQ(Splitter, nullptr);
        }
}

namespace {
// The control the tables below change, made on a shown form.
TControl* MakeSplitterForChanges(TWinControl* Form)
{
    // A 100-pixel-tall copy of the fixture's layout: an 80-pixel panel with a 6-pixel splitter
    // aligned left beside it.
    auto* Left = Place<TPanel>(Form, 0, 0, 80, 100);
    Left->SetAlign(alLeft);
    auto* Splitter = Place<TkSplitter>(Form, 80, 0, 6, 100);
    Splitter->SetAlign(alLeft);
    return Splitter;
}
}  // namespace

// A splitter changed while shown looks as one made so.
TEST(kSplitter, AChangeWhileShownLooksAsTheSplitterMadeSo)
{
    using TCase = TShownChangeRow<TkSplitter, skinlook::TSkinnedLook>;
    const TCase Cases[] = {
        {"wider", [](TkSplitter* S, skinlook::TSkinnedLook&) { S->SetWidth(12); }},
        {"another section", [](TkSplitter* S, skinlook::TSkinnedLook&) { S->SkinData()->SetSkinSection("LOOKPANEL"); }},
        {"a colour", [](TkSplitter* S, skinlook::TSkinnedLook&) { S->SetColor(clTeal); }},
        {"the parent's font", [](TkSplitter* C, skinlook::TSkinnedLook&) { C->Parent()->Font()->SetSize(12); }},
        {"the parent's colour", [](TkSplitter* C, skinlook::TSkinnedLook&) { C->Parent()->SetColor(clTeal); }},
        {"the skin's section coloured anew",
         [](TkSplitter*, skinlook::TSkinnedLook& Skin) {
             // The section is given ahead of the skin's own, so the splitter must repaint with
             // these values.
             Skin.SetSectionsAhead("[SPLITTER]\nPARENTCLASS=CONTROLLOOK\nCOLOR=4210752\nHOTCOLOR=2236962\n");
         }},
        {"the control it drags freed",
         [](TkSplitter* S, skinlook::TSkinnedLook&) {
             TWinControl* Form = S->Parent();
             // Frees whichever of the form's first two controls is not the splitter, which is the
             // panel it drags.
             FreeLinkedWhileShown(Form->Controls(Form->Controls(0) == S ? 1 : 0));
         }},
        {"hidden, then shown again",
         [](TkSplitter* C, skinlook::TSkinnedLook&) {
             C->SetVisible(false);
             // The hide is pumped before showing again so the hidden state is really reached.
             PumpWhatWaits();
             C->SetVisible(true);
         }},
        {"the skin removed", [](TkSplitter*, skinlook::TSkinnedLook& Skin) { Skin.Remove(); }, true},
    };
    ExpectEachChangeLooksMadeSo(Cases, MakeSplitterForChanges);
}

// A splitter shown while a colour of the system changes looks as one made after the change.
TEST(kSplitter, ASystemColourChangedWhileShownLooksAsTheSplitterMadeAfter)
{
    ExpectEachSysColourChangeLooksMadeSo<skinlook::TSkinnedLook>(MakeSplitterForChanges);
}

// A hot splitter changed while shown, the pointer resting on it, looks as one made so under the
// pointer.
TEST(kSplitter, AChangeWhileHotLooksAsTheSplitterMadeSo)
{
    using TCase = THotChangeRow<TkSplitter>;
    const TCase Cases[] = {
        {"disabled", [](TkSplitter* C) { C->SetEnabled(false); }},
        {"another section", [](TkSplitter* C) { C->SkinData()->SetSkinSection("LOOKPANEL"); }},
    };
    // The pointer rests at x 3, y 50, inside the 6-pixel splitter, so it is hot when each change
    // is made.
    ExpectEachChangeWhileHotLooksMadeSo<skinlook::TSkinnedLook>(Cases, {3, 50}, MakeSplitterForChanges);
}
